// Clips moved to the trash stay out of every sync merge and realtime update
// for a while, so a server answer still carrying them does not bring them back.
// Each id and hash keeps its own expiry: deleting the same content again
// restarts its time.

export const suppressionMs = 15_000;

export class Suppression {
  private readonly ids = new Map<string, ReturnType<typeof setTimeout>>();
  private readonly hashes = new Map<string, ReturnType<typeof setTimeout>>();

  add(id: string, hash: string | null | undefined, ms: number = suppressionMs): void {
    hold(this.ids, id, ms);
    if (hash) hold(this.hashes, hash, ms);
  }

  has(id: string, hash?: string | null): boolean {
    return this.ids.has(id) || (hash ? this.hashes.has(hash) : false);
  }

  /** Ends every suppression at once (the page stops). */
  clear(): void {
    for (const timer of [...this.ids.values(), ...this.hashes.values()]) clearTimeout(timer);
    this.ids.clear();
    this.hashes.clear();
  }
}

function hold(entries: Map<string, ReturnType<typeof setTimeout>>, key: string, ms: number): void {
  clearTimeout(entries.get(key));
  entries.set(
    key,
    setTimeout(() => entries.delete(key), ms),
  );
}
