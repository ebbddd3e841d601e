// The stand-in service for the page's tests, started in this process on a
// free loopback port with a database of its own, and a local storage of the
// kind the webview gives the page.

import { startService } from "../../../tests/server/service";
import type { RunningService } from "../../../tests/server/service";
import type { DesktopSession } from "../types";

export type { RunningService };

export class MemoryStorage implements Storage {
  private items = new Map<string, string>();
  get length(): number {
    return this.items.size;
  }
  clear(): void {
    this.items.clear();
  }
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  key(index: number): string | null {
    return [...this.items.keys()][index] ?? null;
  }
  removeItem(key: string): void {
    this.items.delete(key);
  }
  setItem(key: string, value: string): void {
    this.items.set(key, String(value));
  }
}

/** Gives the page's modules a fresh, empty local storage. */
export function freshStorage(): MemoryStorage {
  const storage = new MemoryStorage();
  Object.defineProperty(globalThis, "localStorage", { value: storage, configurable: true, writable: true });
  return storage;
}

export async function startStandIn(): Promise<StandIn> {
  return new StandIn(await startService({ dbPath: ":memory:" }));
}

/** The running stand-in with the tests' controls. */
export class StandIn {
  constructor(readonly service: RunningService) {}

  get origin(): string {
    return this.service.origin;
  }

  close(): Promise<void> {
    return this.service.close();
  }

  async control(method: string, path: string, body?: unknown): Promise<any> {
    const response = await fetch(`${this.origin}/__control/${path}`, {
      method,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return response.json();
  }

  /** A new account and a session of it, as a sign-in would store it. */
  async account(email = `user${Math.random().toString(36).slice(2)}@example.test`): Promise<DesktopSession> {
    await this.control("POST", "users", { email, password: "correct horse" });
    const issued = await this.control("POST", "sessions", { email });
    return {
      serverUrl: this.origin,
      accessToken: issued.access_token,
      refreshToken: issued.refresh_token,
      expiresAt: issued.expires_at,
      user: issued.user,
    };
  }

  fault(rule: Record<string, unknown>): Promise<unknown> {
    return this.control("POST", "faults", rule);
  }

  clearFaults(): Promise<unknown> {
    return this.control("DELETE", "faults");
  }

  /** How many requests each "METHOD path" has had. */
  async requests(): Promise<Record<string, number>> {
    return (await this.control("GET", "requests")).counts;
  }

  async clips(email: string): Promise<any[]> {
    return (await this.control("GET", `clips?email=${encodeURIComponent(email)}`)).clips;
  }
}

export { WebSocket as NodeWebSocket } from "../../../tests/server/wsClient";
