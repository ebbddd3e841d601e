// The account side: the signed-in session, its expiry, the collections the
// server knows and whether a sync is running. The sync engine fills
// `syncing` and `collections`; everything else reads them from here.

import { saveSession, loadSession } from "../storage";
import type { CollectionRecord, DesktopSession } from "../../sync/types";
import { cell } from "./cell";

export function createSessionState() {
  const session = cell<DesktopSession | null>(loadSession());
  const expired = cell(false);
  const syncing = cell(false);
  const collections = cell<CollectionRecord[]>([]);

  /** Stores the session (null signs out) and makes it the current one. */
  function setSession(next: DesktopSession | null): void {
    saveSession(next);
    session.set(next);
    if (next) expired.set(false);
  }

  /** The server refused the session for good: it is forgotten and the banner says so. */
  function expire(): void {
    setSession(null);
    expired.set(true);
  }

  return { session, expired, syncing, collections, setSession, expire };
}

export type SessionState = ReturnType<typeof createSessionState>;
