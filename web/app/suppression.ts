// Clips moved to the trash stay out of every sync merge and realtime update
// for a while, so a server answer still carrying them does not bring them back.

export const suppressionMs = 15_000;

export class Suppression {
  readonly ids = new Set<string>();
  readonly hashes = new Set<string>();

  add(id: string, hash: string | null | undefined, ms: number = suppressionMs): void {
    this.ids.add(id);
    if (hash) this.hashes.add(hash);
    setTimeout(() => {
      this.ids.delete(id);
      if (hash) this.hashes.delete(hash);
    }, ms);
  }

  has(id: string, hash?: string | null): boolean {
    return this.ids.has(id) || (hash ? this.hashes.has(hash) : false);
  }
}
