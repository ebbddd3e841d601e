// Signing in and out: the e-mail form, the browser sign-in through the
// loopback listener, the session it hands back, and sign-out.

import { buildSettings } from "../logic/buildSettings";
import { normalizeOrigin } from "../sync/origin";
import type { DesktopSession } from "../sync/types";
import { messageOf } from "../logic/errorMessage";
import { bytesToHex } from "../logic/vaultCrypto";
import type { SignInForm, SignInMode } from "./store/signIn";
import type { Timers } from "./store/timers";

/** The e-mail sign-in's answer: exactly one of a session, an error or an information text. */
export type SignInOutcome =
  | { session: DesktopSession; error?: undefined; info?: undefined }
  | { error: string; session?: undefined; info?: undefined }
  | { info: string; session?: undefined; error?: undefined };

export const browserSignInTimeoutMs = buildSettings.browserSignInTimeoutMs ?? 180_000;
export const syncAfterSignInMs = 80;
export const browserTimeoutMessage = 'Google Sign-In timed out. Click "Continue with Google" to try again.';

export interface SignInContext {
  form: { get(): SignInForm; set(next: SignInForm): void };
  timers: Timers;
  serverUrl(): string;
  /** `signIn` of the service client; it stores the session it returns. */
  signIn(mode: SignInMode, email: string, password: string): Promise<SignInOutcome>;
  /** Stores a session built here (the browser sign-in). */
  storeSession(session: DesktopSession): void;
  /** Sets the server address preference. */
  setServerUrl(origin: string): void;
  /** Makes the session current and clears the session-expired flag. */
  becomeSignedIn(session: DesktopSession): void;
  showPicker(): void;
  showToast(text: string): void;
  /** A silent sync. */
  syncSilently(): void;
  startOAuthListener(expectedState: string, allowedOrigin: string): Promise<number>;
  openExternal(url: string): Promise<void>;
  randomBytes(count: number): Uint8Array;
  /** Sign-out's other halves: the vault locked and forgotten, the session and collections cleared. */
  signOutEverywhere(): void;
}

/** The session of a browser sign-in's callback, or null when it is to be ignored. */
export function sessionFromCallback(payload: Record<string, unknown>, configuredServerUrl: string): DesktopSession | null {
  const token = payload.access_token;
  const user = (payload.user ?? {}) as Record<string, unknown>;
  if (typeof token !== "string" || !token) return null;
  if (typeof user !== "object" || user === null || typeof user.email !== "string" || !user.email) return null;
  const served = typeof payload.serverUrl === "string" && payload.serverUrl ? payload.serverUrl : configuredServerUrl;
  const limit = Number(user.max_history_items);
  const expiresAt = Number(payload.expires_at);
  const session: DesktopSession = {
    serverUrl: normalizeOrigin(served),
    accessToken: token,
    refreshToken: typeof payload.refresh_token === "string" ? payload.refresh_token : "",
    user: {
      id: typeof user.id === "string" ? user.id : "",
      email: user.email,
      plan_tier: user.plan_tier === "pro" ? "pro" : "free",
      max_history_items: Number.isFinite(limit) && limit !== 0 ? limit : 200,
    },
  };
  if (payload.expires_at !== undefined && payload.expires_at !== null && Number.isFinite(expiresAt)) {
    session.expiresAt = expiresAt;
  }
  return session;
}

/** Origin (scheme, host and port) of a server address. */
function originOf(address: string): string {
  const normalized = normalizeOrigin(address);
  try {
    return new URL(normalized).origin;
  } catch {
    return normalized;
  }
}

export function createSignInFlows(ctx: SignInContext) {
  let pendingState: string | null = null;
  const timer = ctx.timers.slot();

  const get = () => ctx.form.get();
  const patch = (change: Partial<SignInForm>) => ctx.form.set({ ...ctx.form.get(), ...change });
  const cancelTimer = () => timer.clear();

  // Either way of signing in ends a browser sign-in still waiting.
  function finishSignIn(session: DesktopSession, toast: string): void {
    pendingState = null;
    cancelTimer();
    ctx.setServerUrl(session.serverUrl);
    ctx.becomeSignedIn(session);
    patch({ password: "", browserPending: false, error: null, info: null });
    ctx.showPicker();
    ctx.showToast(toast);
    ctx.timers.later(() => ctx.syncSilently(), syncAfterSignInMs);
  }

  async function submitSignIn(event?: { preventDefault(): void }): Promise<void> {
    event?.preventDefault();
    const { mode, email, password, busy } = get();
    if (busy) return;
    patch({ error: null, info: null, busy: true });
    try {
      const outcome = await ctx.signIn(mode, email, password);
      if (outcome.session) finishSignIn(outcome.session, `Signed in as ${outcome.session.user.email}`);
      else if (outcome.error !== undefined) patch({ error: outcome.error });
      else patch({ info: outcome.info });
    } catch (error) {
      patch({ error: messageOf(error) || "Unable to reach Quillane server" });
    } finally {
      patch({ busy: false });
    }
  }

  async function startGoogleSignIn(): Promise<void> {
    if (get().browserPending || get().busy) return;
    patch({ error: null, info: null, browserPending: true });
    let state: string | null = null;
    try {
      state = bytesToHex(ctx.randomBytes(24));
      pendingState = state;
      const origin = originOf(ctx.serverUrl());
      const port = await ctx.startOAuthListener(state, origin);
      const query = new URLSearchParams({ port: String(port), state, provider: "google" });
      await ctx.openExternal(`${origin}/desktop/auth?${query.toString()}`);
      if (pendingState !== state) return; // a callback already finished it
      patch({ info: "Complete Google Sign-In in your browser — Quillane will connect automatically." });
      const mine = state;
      timer.start(browserSignInTimeoutMs, () => {
        if (pendingState !== mine) return;
        pendingState = null;
        patch({ browserPending: false, info: null, error: browserTimeoutMessage });
      });
    } catch (error) {
      if (state === null || pendingState === state) {
        pendingState = null;
        patch({ browserPending: false, error: messageOf(error) || "Could not start Google Sign-In." });
      }
    }
  }

  function handleOAuthCallback(payload: Record<string, unknown>): void {
    if (typeof payload !== "object" || payload === null) return;
    const session = sessionFromCallback(payload, ctx.serverUrl());
    if (!session) return;
    // The listener has matched the state already; one arriving after the
    // time-out is still taken, but while a sign-in waits it must be its own.
    if (get().browserPending && pendingState !== null && payload.state !== pendingState) return;
    ctx.storeSession(session);
    finishSignIn(session, `Signed in with Google as ${session.user.email}`);
  }

  function signOut(): void {
    ctx.signOutEverywhere();
    ctx.showToast("Signed out (local capture still active)");
  }

  function forgotPasswordUrl(): string {
    const email = get().email.trim();
    const base = `${normalizeOrigin(ctx.serverUrl())}/login?mode=reset`;
    return email ? `${base}&email=${encodeURIComponent(email)}` : base;
  }

  return {
    submitSignIn,
    startGoogleSignIn,
    handleOAuthCallback,
    signOut,
    forgotPasswordUrl,
    setMode: (mode: SignInMode) => patch({ mode }),
    setEmail: (email: string) => patch({ email }),
    setPassword: (password: string) => patch({ password }),
  };
}

export type SignInFlows = ReturnType<typeof createSignInFlows>;
