// The access token's life: refreshing it (one refresh at a time), and the
// request function through which every authorised call goes.

import { normalizeOrigin } from "./origin";
import { jsonObject, sendRequest, textField } from "./request";
import type { ApiResponse, RequestOptions } from "./request";
import { loadSession, saveSession } from "./sessionStore";
import type { DesktopSession, SessionUser } from "./types";

export interface RefreshOutcome {
  /** The new session, or null. */
  session: DesktopSession | null;
  /** The session can no longer be refreshed. */
  expired: boolean;
}

export type SessionChanged = (session: DesktopSession) => void;

/** Ahead of a request, a token with fewer seconds than this left is refreshed. */
export const refreshAheadSeconds = 90;
/** During a refresh, a stored token with more seconds than this left is taken over. */
export const takeOverSeconds = 120;

export function nowSeconds(): number {
  return Math.floor(Date.now() / 1000);
}

let expiredHandler: (() => void) | null = null;

/** Fills (or, with null, empties) the one slot called when a refresh reports expiry. */
export function onSessionExpired(handler: (() => void) | null): void {
  expiredHandler = handler;
}

function reportExpired(): void {
  expiredHandler?.();
}

let refreshInFlight: Promise<RefreshOutcome> | null = null;

/**
 * Exchanges the refresh token for a new access token. While one refresh runs,
 * every further call shares its outcome. A session that another path renewed
 * meanwhile, with more than 120 seconds left, is taken over as it is.
 */
export function refreshSession(session: DesktopSession): Promise<RefreshOutcome> {
  if (!refreshInFlight) {
    refreshInFlight = runRefresh(session).finally(() => {
      refreshInFlight = null;
    });
  }
  return refreshInFlight;
}

async function runRefresh(given: DesktopSession): Promise<RefreshOutcome> {
  const stored = loadSession();
  if (stored?.accessToken && stored.accessToken !== given.accessToken) {
    if (typeof stored.expiresAt !== "number" || stored.expiresAt - nowSeconds() > takeOverSeconds) {
      return { session: stored, expired: false };
    }
  }
  const refreshToken = stored?.refreshToken || given.refreshToken;
  if (!refreshToken) return { session: null, expired: true };
  const origin = normalizeOrigin(stored?.serverUrl || given.serverUrl);

  let response: ApiResponse;
  try {
    response = await sendRequest(`${origin}/api/extension/refresh`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: { refresh_token: refreshToken },
    });
  } catch {
    return { session: null, expired: false };
  }
  if (response.status === 400 || response.status === 401) return { session: null, expired: true };
  if (!response.ok) return { session: null, expired: false };
  const body = jsonObject(response.text);
  const accessToken = textField(body, "access_token");
  if (!accessToken) return { session: null, expired: false };

  const user = body.user && typeof body.user === "object" ? (body.user as SessionUser) : given.user;
  const renewed: DesktopSession = {
    serverUrl: origin,
    accessToken,
    refreshToken: textField(body, "refresh_token") ?? refreshToken,
    expiresAt: typeof body.expires_at === "number" ? body.expires_at : undefined,
    user,
  };
  saveSession(renewed);
  return { session: renewed, expired: false };
}

function send(session: DesktopSession, path: string, options: RequestOptions): Promise<ApiResponse> {
  return sendRequest(`${normalizeOrigin(session.serverUrl)}${path}`, {
    method: options.method,
    body: options.body,
    // The authorization header always wins over the caller's.
    headers: { "Content-Type": "application/json", ...options.headers, Authorization: `Bearer ${session.accessToken}` },
  });
}

/**
 * Sends an authorised request with the latest stored session: refreshed first
 * when fewer than 90 seconds remain, and sent once more after a 401 when there
 * is a refresh token. The last answer is returned whatever its status; a
 * network failure (a request past its time limit included) is raised.
 */
export async function authorizedRequest(
  session: DesktopSession,
  path: string,
  options: RequestOptions = {},
  onSessionChanged?: SessionChanged,
): Promise<ApiResponse> {
  let working = loadSession() ?? session;

  if (typeof working.expiresAt === "number" && working.expiresAt - nowSeconds() < refreshAheadSeconds) {
    const outcome = await refreshSession(working);
    if (outcome.session) {
      working = outcome.session;
      onSessionChanged?.(working);
    } else if (outcome.expired) {
      reportExpired();
    }
  }

  const first = await send(working, path, options);
  if (first.status !== 401 || !working.refreshToken) return first;

  const outcome = await refreshSession(working);
  if (outcome.session) {
    onSessionChanged?.(outcome.session);
    // The retry goes to the origin of the first attempt.
    return send({ ...outcome.session, serverUrl: working.serverUrl }, path, options);
  }
  if (outcome.expired) reportExpired();
  return first;
}
