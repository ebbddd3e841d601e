// The service client against the stand-in service: origins, sign-in, token
// refresh, the authorised request, the endpoint table and the request time
// limit.

import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import {
  createSecretClip,
  fetchClips,
  fetchCollections,
  fetchEncryptedSecret,
  fetchRealtimeConfig,
  fetchVaultKeys,
  legacySecretMessage,
  setClipPinned,
  syncClips,
} from "./endpoints";
import { candidateOrigins, normalizeOrigin, productServerOrigin } from "./origin";
import { timedOutMessage, requestTimeLimitMs } from "./request";
import { authorizedRequest, nowSeconds, onSessionExpired, refreshSession } from "./session";
import { loadSession, saveSession } from "./sessionStore";
import { signIn } from "./signIn";
import { freshStorage, startStandIn } from "./testing/standIn";
import type { StandIn } from "./testing/standIn";
import type { DesktopSession, SyncItem } from "./types";

let standIn: StandIn;
beforeAll(async () => {
  standIn = await startStandIn();
});
afterAll(() => standIn.close());
beforeEach(() => {
  freshStorage();
});
afterEach(async () => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  onSessionExpired(null);
  await standIn.clearFaults();
  await standIn.control("DELETE", "requests");
});

function item(n: number): SyncItem {
  return {
    content: `clip ${n}`,
    content_hash: n.toString(16).padStart(64, "a"),
    source_domain: "app:Terminal",
    copied_at: new Date(Date.UTC(2026, 0, 1, 0, 0, n)).toISOString(),
    clip_type: "text",
    metadata: null,
    collection_id: null,
    tags: ["desktop"],
  };
}

describe("origins", () => {
  it.each([
    ["  https://example.test///  ", "https://example.test"],
    ["example.test/", "https://example.test"],
    ["HTTP://Example.test", "HTTP://Example.test"],
    ["", productServerOrigin],
    ["   ", productServerOrigin],
  ])("normalizeOrigin(%j) is %j", (value, expected) => {
    expect(normalizeOrigin(value)).toBe(expected);
  });

  it.each([
    ["example.test", ["https://example.test", productServerOrigin]],
    ["http://localhost:3000", [productServerOrigin]],
    [`${productServerOrigin}/`, [productServerOrigin]],
    ["", [productServerOrigin]],
  ])("candidateOrigins(%j)", (configured, expected) => {
    expect(candidateOrigins(configured)).toEqual(expected);
  });
});

describe("signIn", () => {
  it("signs in at the configured origin and stores the session", async () => {
    await standIn.control("POST", "users", { email: "ann@example.test", password: "pw1" });
    const result = await signIn("signin", "  ann@example.test ", "pw1", standIn.origin);
    expect(result.error).toBeUndefined();
    expect(result.session).toMatchObject({ serverUrl: standIn.origin, user: { email: "ann@example.test" } });
    expect(result.session!.accessToken).toBeTruthy();
    expect(loadSession()).toEqual(result.session);
  });

  it("ends at the first origin that refuses, with its message or the status", async () => {
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    const refused = await signIn("signin", "nobody@example.test", "wrong", standIn.origin);
    expect(refused).toEqual({ error: "Invalid email or password" });
    expect(fetchSpy).toHaveBeenCalledTimes(1);

    await standIn.fault({ path: "/api/extension/auth", mode: "non-json", status: 502, times: 1 });
    expect(await signIn("signin", "a@example.test", "pw", standIn.origin)).toEqual({
      error: "Authentication failed (HTTP 502)",
    });
    expect(loadSession()).toBeNull();
  });

  it("passes an unreachable origin by and reports the last failure", async () => {
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    const closed = "http://127.0.0.1:9"; // discard port: nothing listens
    const result = await signIn("signin", "a@example.test", "pw", closed);
    expect(fetchSpy.mock.calls.map(([url]) => String(url))).toEqual([
      `${closed}/api/extension/auth`,
      `${productServerOrigin}/api/extension/auth`,
    ]);
    expect(result.error).toBeTruthy();
    expect(result.session).toBeUndefined();
  });

  it("gives the confirmation notice for a sign-up that must be confirmed", async () => {
    await standIn.control("POST", "settings", { requireEmailConfirmation: true });
    try {
      const result = await signIn("signup", "new@example.test", "pw", standIn.origin);
      expect(result).toEqual({ info: "Check your email to confirm your account, then sign in." });
    } finally {
      await standIn.control("POST", "settings", { requireEmailConfirmation: false });
    }
  });

  it("refuses a success answer without a token instead of storing a broken session", async () => {
    await standIn.fault({ path: "/api/extension/auth", mode: "missing-fields", times: 1 });
    expect(await signIn("signin", "a@example.test", "pw", standIn.origin)).toEqual({
      error: "Authentication failed (HTTP 200)",
    });
    expect(loadSession()).toBeNull();
  });
});

describe("refreshSession", () => {
  it("runs one refresh for concurrent callers and rotates the refresh token", async () => {
    const session = await standIn.account();
    saveSession(session);
    const outcomes = await Promise.all([refreshSession(session), refreshSession(session), refreshSession(session)]);
    expect((await standIn.requests())["POST /api/extension/refresh"]).toBe(1);
    expect(outcomes[1]).toBe(outcomes[0]);
    const renewed = outcomes[0].session!;
    expect(renewed.accessToken).not.toBe(session.accessToken);
    expect(renewed.refreshToken).not.toBe(session.refreshToken);
    expect(loadSession()).toEqual(renewed);

    // The used refresh token no longer works: the stand-in rotates them.
    saveSession(null);
    expect(await refreshSession(session)).toEqual({ session: null, expired: true });
  });

  it("takes over a stored session renewed elsewhere only with more than 120 s left", async () => {
    const session = await standIn.account();
    const elsewhere = { ...session, accessToken: "renewed-elsewhere", expiresAt: nowSeconds() + 121 };
    saveSession(elsewhere);
    expect(await refreshSession(session)).toEqual({ session: elsewhere, expired: false });
    expect((await standIn.requests())["POST /api/extension/refresh"]).toBeUndefined();

    saveSession({ ...elsewhere, expiresAt: nowSeconds() + 120 });
    const outcome = await refreshSession(session);
    expect(outcome.session?.accessToken).not.toBe("renewed-elsewhere");
  });

  it.each([
    [{ mode: "status", status: 400 }, { session: null, expired: true }],
    [{ mode: "status", status: 401 }, { session: null, expired: true }],
    [{ mode: "status", status: 503 }, { session: null, expired: false }],
    [{ mode: "non-json" }, { session: null, expired: false }],
    [{ mode: "missing-fields" }, { session: null, expired: false }],
    [{ mode: "drop" }, { session: null, expired: false }],
  ])("answer %j gives %j", async (fault, expected) => {
    const session = await standIn.account();
    await standIn.fault({ path: "/api/extension/refresh", ...fault });
    expect(await refreshSession(session)).toEqual(expected);
  });

  it("is expired without a refresh token", async () => {
    const session = { ...(await standIn.account()), refreshToken: "" };
    expect(await refreshSession(session)).toEqual({ session: null, expired: true });
  });
});

describe("authorizedRequest", () => {
  it("refreshes once ahead of two requests that find fewer than 90 s left", async () => {
    const session = { ...(await standIn.account()), expiresAt: nowSeconds() + 89 };
    saveSession(session);
    const changed: DesktopSession[] = [];
    const answers = await Promise.all([
      authorizedRequest(session, "/api/clips?limit=150", {}, (s) => changed.push(s)),
      authorizedRequest(session, "/api/collections", {}, (s) => changed.push(s)),
    ]);
    expect(answers.map((a) => a.status)).toEqual([200, 200]);
    expect((await standIn.requests())["POST /api/extension/refresh"]).toBe(1);
    expect(changed).toHaveLength(2);
    expect(changed[0].accessToken).not.toBe(session.accessToken);
  });

  it("retries once after a 401 with the renewed token", async () => {
    const session = await standIn.account();
    saveSession(session);
    await standIn.control("POST", "tokens/expire", {});
    const changed = vi.fn();
    const answer = await authorizedRequest(session, "/api/clips?limit=150", {}, changed);
    expect(answer.status).toBe(200);
    expect(changed).toHaveBeenCalledTimes(1);
    expect((await standIn.requests())["GET /api/clips"]).toBe(2);
  });

  it("returns a 401 as it is without a refresh token, and reports nothing", async () => {
    const session = { ...(await standIn.account()), refreshToken: "" };
    const expired = vi.fn();
    onSessionExpired(expired);
    await standIn.control("POST", "tokens/expire", {});
    expect((await authorizedRequest(session, "/api/clips")).status).toBe(401);
    expect(expired).not.toHaveBeenCalled();
    expect((await standIn.requests())["POST /api/extension/refresh"]).toBeUndefined();
  });

  it("reports expiry when the refresh is refused, and never retries twice", async () => {
    const session = await standIn.account();
    saveSession(session);
    const expired = vi.fn();
    onSessionExpired(expired);
    await standIn.control("POST", "tokens/expire", { refresh: true });
    expect((await authorizedRequest(session, "/api/clips")).status).toBe(401);
    expect(expired).toHaveBeenCalledTimes(1);

    // A refresh that succeeds but whose new token is refused as well: one retry only.
    expired.mockClear();
    const fresh = await standIn.account();
    saveSession(fresh);
    await standIn.fault({ path: "/api/clips", mode: "status", status: 401 });
    expect((await authorizedRequest(fresh, "/api/clips")).status).toBe(401);
    expect((await standIn.requests())["GET /api/clips"]).toBe(3);
    expect(expired).not.toHaveBeenCalled();
  });

  it("sends the session's bearer token over the caller's own", async () => {
    const session = await standIn.account();
    const answer = await authorizedRequest(session, "/api/collections", { headers: { Authorization: "Bearer forged" } });
    expect(answer.status).toBe(200);
  });

  it("raises a network failure, and a request that never answers after the time limit", async () => {
    const session = await standIn.account();
    await standIn.fault({ path: "/api/clips", mode: "drop", times: 1 });
    await expect(authorizedRequest(session, "/api/clips")).rejects.toThrow();

    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await standIn.fault({ path: "/api/clips", mode: "never", times: 1 });
    const pending = authorizedRequest(session, "/api/clips");
    const settled = vi.fn();
    pending.then(settled, settled);
    await vi.advanceTimersByTimeAsync(requestTimeLimitMs - 1_000);
    expect(settled).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1_000);
    await expect(pending).rejects.toThrow(timedOutMessage);
  });
});

describe("endpoints", () => {
  it("uploads at most 20 items and answers with the stored clips", async () => {
    const session = await standIn.account();
    const items = Array.from({ length: 25 }, (_, n) => item(n));
    const result = await syncClips(session, items);
    expect(result.ok).toBe(true);
    expect(result.clips!.map((c) => c.content_hash)).toEqual(items.slice(0, 20).map((i) => i.content_hash));
    expect(await syncClips(session, [])).toEqual({ ok: true, clips: [], status: 200 });
    expect((await fetchClips(session)).length).toBe(20);
  });

  it.each([
    [{ mode: "status", status: 500, body: { error: "Database is down" } }, { ok: false, status: 500, error: "Database is down" }],
    [{ mode: "non-json", status: 502 }, { ok: false, status: 502, error: "Sync failed (HTTP 502)" }],
    [{ mode: "drop" }, { ok: false, status: 0 }],
    [{ mode: "missing-fields" }, { ok: true, status: 200, clips: [] }],
  ])("syncClips with %j", async (fault, expected) => {
    const session = await standIn.account();
    await standIn.fault({ path: "/api/clips/sync", ...fault });
    expect(await syncClips(session, [item(1)])).toMatchObject(expected);
  });

  it("fetchClips raises on refusals and on a body that is not JSON, and skips rows that are not clips", async () => {
    const session = await standIn.account();
    await standIn.fault({ path: "/api/clips", mode: "status", status: 503, times: 1 });
    await expect(fetchClips(session)).rejects.toThrow("Failed to load clips (503)");
    await standIn.fault({ path: "/api/clips", mode: "non-json", times: 1 });
    await expect(fetchClips(session)).rejects.toThrow();
    await standIn.fault({ path: "/api/clips", mode: "missing-fields", times: 1 });
    expect(await fetchClips(session)).toEqual([]);
    await standIn.fault({
      path: "/api/clips",
      mode: "status",
      status: 200,
      body: { clips: [null, 7, "x", { id: "a" }, { content: "no id" }, { id: "b", content: "ok", is_pinned: "yes" }] },
      times: 1,
    });
    expect(await fetchClips(session)).toEqual([expect.objectContaining({ id: "b", content: "ok", is_pinned: false })]);
  });

  it("fetchCollections is empty on a refusal", async () => {
    const session = await standIn.account();
    await standIn.control("POST", "collections", { email: session.user.email, name: "Work", color: "#ff0000" });
    expect(await fetchCollections(session)).toEqual([expect.objectContaining({ name: "Work", color: "#ff0000" })]);
    await standIn.fault({ path: "/api/collections", mode: "status", status: 500, times: 1 });
    expect(await fetchCollections(session)).toEqual([]);
  });

  it.each([
    [{ vault_kdf_iterations: 0 }, 600_000],
    [{ vault_kdf_iterations: "many" }, 600_000],
    [{}, 600_000],
    [{ vault_kdf_iterations: 310_000 }, 310_000],
  ])("fetchVaultKeys reads the iterations of %j as %d", async (body, iterations) => {
    const session = await standIn.account();
    await standIn.fault({ path: "/api/vault/keys", mode: "status", status: 200, body, times: 1 });
    expect(await fetchVaultKeys(session)).toEqual({
      vault_e2ee_enabled: false,
      vault_kdf_salt: null,
      vault_kdf_iterations: iterations,
      vault_wrapped_key: null,
    });
  });

  it("fetchVaultKeys is null for a refusal or a body that is not JSON", async () => {
    const session = await standIn.account();
    await standIn.fault({ path: "/api/vault/keys", mode: "non-json", times: 1 });
    expect(await fetchVaultKeys(session)).toBeNull();
    await standIn.fault({ path: "/api/vault/keys", mode: "status", status: 404, times: 1 });
    expect(await fetchVaultKeys(session)).toBeNull();
  });

  it("saves an encrypted secret and fetches its ciphertext back", async () => {
    const session = await standIn.account();
    const saved = await createSecretClip(session, { ciphertext: "v2:abc", label: "GitHub token", kind: "token", source: null });
    expect(saved.ok).toBe(true);
    if (!saved.ok) return;
    expect(saved.clip).toMatchObject({ is_secret: true, is_pinned: true, secret_label: "GitHub token" });
    expect(await fetchEncryptedSecret(session, saved.clip.id)).toEqual({
      ok: true, ciphertext: "v2:abc", secret_label: "GitHub token",
    });

    await standIn.fault({ path: "/api/clips/", method: "POST", mode: "status", status: 200, body: { mode: "server" }, times: 1 });
    expect(await fetchEncryptedSecret(session, saved.clip.id)).toEqual({ ok: false, error: legacySecretMessage });
    await standIn.fault({ path: "/api/clips", method: "POST", mode: "missing-fields", times: 1 });
    expect(await createSecretClip(session, { ciphertext: "v2:x", label: "x", kind: "token", source: null })).toEqual({
      ok: false, error: "Failed to save encrypted secret (HTTP 200)",
    });
  });

  it("sends clip ids as one path segment", async () => {
    const session = await standIn.account();
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    expect(await setClipPinned(session, "../vault/keys?x=1", true)).toBe(false);
    expect(String(fetchSpy.mock.calls[0][0])).toBe(`${standIn.origin}/api/clips/..%2Fvault%2Fkeys%3Fx%3D1`);
  });

  it("fetchRealtimeConfig gives the address and key, and null on any failure", async () => {
    const session = await standIn.account();
    expect(await fetchRealtimeConfig(session)).toEqual({ url: standIn.origin, anonKey: "stand-in-anon-key" });
    for (const fault of [{ mode: "drop" }, { mode: "missing-fields" }, { mode: "status", status: 500 }]) {
      await standIn.fault({ path: "/api/realtime/config", times: 1, ...fault });
      expect(await fetchRealtimeConfig(session)).toBeNull();
    }
  });
});
