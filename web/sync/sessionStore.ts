// The stored session: one JSON record in local storage, beside the history.

import { productServerOrigin } from "./origin";
import type { DesktopSession } from "./types";

export const sessionKey = "quillane_desktop_session_v1";

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

/**
 * The stored session, or null when there is none or it does not parse. A
 * stored origin naming localhost is replaced by the product server and the
 * corrected record written back.
 */
export function loadSession(): DesktopSession | null {
  let stored: unknown;
  try {
    const raw = storage()?.getItem(sessionKey);
    stored = raw == null ? undefined : JSON.parse(raw);
  } catch {
    return null;
  }
  if (!stored || typeof stored !== "object" || Array.isArray(stored)) return null;
  const session = stored as DesktopSession;
  if (typeof session.serverUrl === "string" && session.serverUrl.includes("localhost")) {
    const corrected = { ...session, serverUrl: productServerOrigin };
    saveSession(corrected);
    return corrected;
  }
  return session;
}

/** Writes the session; null removes it. A full storage keeps it in memory only. */
export function saveSession(session: DesktopSession | null): void {
  try {
    if (session) storage()?.setItem(sessionKey, JSON.stringify(session));
    else storage()?.removeItem(sessionKey);
  } catch {
    // The session in memory continues unharmed.
  }
}
