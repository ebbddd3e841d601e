// The sync engine against the stand-in service: batch and immediate uploads,
// the full sync and its merges, the cadence, realtime updates, the request
// time limit and session expiry. Where time counts, the clock is faked; the
// network is real.

import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { chromiumUploadDelayMs, pollSyncIntervalMs, realtimeSyncIntervalMs, syncTickMs } from "./engine";
import { secretMask } from "./merge";
import { requestTimeLimitMs } from "./request";
import { onSessionExpired } from "./session";
import { freshStorage, startStandIn } from "./testing/standIn";
import type { StandIn } from "./testing/standIn";
import { TestHost, localClip } from "./testing/host";
import type { DesktopSession } from "./types";

let standIn: StandIn;
let session: DesktopSession;
const stops: Array<() => void> = [];

beforeAll(async () => {
  standIn = await startStandIn();
});
afterAll(() => standIn.close());
beforeEach(async () => {
  freshStorage();
  session = await standIn.account();
});
afterEach(async () => {
  for (const stop of stops.splice(0)) stop();
  vi.useRealTimers();
  onSessionExpired(null);
  await standIn.clearFaults();
  await standIn.control("POST", "settings", { refuseRealtime: false });
  await standIn.control("DELETE", "requests");
});

const clipRequests = async () => (await standIn.requests())["GET /api/clips"] ?? 0;
const serverRows = () => standIn.clips(session.user.email);
const fakeClock = () =>
  vi.useFakeTimers({ shouldAdvanceTime: true, toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });

function started(host: TestHost) {
  const engine = host.engine();
  stops.push(engine.startBackgroundSync());
  return engine;
}

describe("full sync", () => {
  it("uploads 20 local clips a sync, newest first, and replaces them by their server rows", async () => {
    const host = new TestHost(session);
    host.clips = Array.from({ length: 25 }, (_, n) => localClip(`copy ${n}`));
    const engine = host.engine();

    await engine.syncNow({ silent: false });
    expect((await serverRows()).map((row) => row.content).sort()).toEqual(
      Array.from({ length: 20 }, (_, n) => `copy ${n}`).sort(),
    );
    expect(host.clips.filter((c) => c.id.startsWith("local_")).map((c) => c.content)).toEqual(
      ["copy 20", "copy 21", "copy 22", "copy 23", "copy 24"],
    );
    expect(host.clips.slice(0, 5).every((c) => c.id.startsWith("local_"))).toBe(true);
    expect(host.toasts).toEqual(["Synced 20 clips"]);

    await engine.syncNow({ silent: true });
    expect(await serverRows()).toHaveLength(25);
    expect(host.clips).toHaveLength(25);
    expect(host.clips.some((c) => c.id.startsWith("local_"))).toBe(false);
    expect(host.toasts).toHaveLength(1);
  });

  it("uploads an image clip with its full picture, not the thumbnail the list keeps", async () => {
    const host = new TestHost(session);
    const full = "data:image/png;base64," + "A".repeat(4000);
    const image = localClip("Image 1600 × 1200", {
      clip_type: "image",
      metadata: { thumbnailBase64: "data:image/png;base64,AAAA" },
    });
    host.clips = [image];
    host.pictures.set(image.content_hash, full);
    await host.engine().syncNow({ silent: true });
    const [row] = await serverRows();
    expect(row.metadata?.imageBase64).toBe(full);
  });

  it("shares one sync between overlapping triggers", async () => {
    const host = new TestHost(session);
    const engine = host.engine();
    const first = engine.syncNow({ silent: true });
    expect(engine.syncNow({ silent: false })).toBe(first);
    await first;
    expect(await clipRequests()).toBe(1);
    expect(host.syncing).toBe(false);
  });

  it("drops clips the server no longer has, keeps suppressed ones out, and loads the collections", async () => {
    const host = new TestHost(session);
    const engine = host.engine();
    const email = session.user.email;
    const kept = (await standIn.control("POST", "clips", { email, clip: { content: "kept", content_hash: "k" } })).clip;
    const gone = (await standIn.control("POST", "clips", { email, clip: { content: "gone", content_hash: "g" } })).clip;
    const trashedHere = (await standIn.control("POST", "clips", { email, clip: { content: "t", content_hash: "t" } })).clip;
    await standIn.control("POST", "collections", { email, name: "Work" });
    await engine.syncNow();
    expect(host.clips.map((c) => c.id).sort()).toEqual([kept.id, gone.id, trashedHere.id].sort());

    await standIn.control("DELETE", `clips/${gone.id}`);
    host.suppress(trashedHere);
    await engine.syncNow();
    expect(host.clips.map((c) => c.id)).toEqual([kept.id]);
    expect(host.collections.map((c) => c.name)).toEqual(["Work"]);
  });

  it.each([
    [{ mode: "status", status: 500 }, "Failed to load clips (500)"],
    [{ mode: "non-json" }, undefined],
    [{ mode: "drop" }, undefined],
  ])("after %j the local list stands and the sync button says why", async (fault, message) => {
    const host = new TestHost(session);
    const mine = localClip("never lost");
    host.clips = [mine];
    const engine = host.engine();
    await standIn.fault({ path: "/api/clips", method: "GET", ...fault });
    await engine.syncNow({ silent: true });
    expect(host.toasts).toEqual([]);
    await engine.syncNow({ silent: false });
    expect(host.toasts).toHaveLength(1);
    if (message) expect(host.toasts[0]).toBe(message);
    expect(host.clips.map((c) => c.content)).toEqual(["never lost"]);
    expect(host.syncing).toBe(false);
  });

  it("takes a list of 10,000 clips in, cut to the history's 250 with the local clips first", async () => {
    const host = new TestHost(session);
    host.clips = [localClip("mine", { is_secret: true })];
    const engine = host.engine();
    await standIn.fault({ path: "/api/clips", method: "GET", mode: "many-clips", count: 10_000 });
    await engine.syncNow({ silent: false });
    expect(host.clips).toHaveLength(250);
    expect(host.clips[0].content).toBe("mine");
    expect(host.toasts).toEqual(["Synced 10000 clips"]);
  });

  it("is not held forever by a request that never answers", async () => {
    fakeClock();
    const host = new TestHost(session);
    const engine = host.engine();
    await standIn.fault({ path: "/api/clips", method: "GET", mode: "never", times: 1 });
    const stuck = engine.syncNow({ silent: false });
    await vi.advanceTimersByTimeAsync(requestTimeLimitMs + 100);
    await stuck;
    expect(host.toasts).toEqual(["The server did not answer in time"]);
    expect(host.syncing).toBe(false);
    await engine.syncNow({ silent: true });
    expect(await clipRequests()).toBe(2);
  });
});

describe("immediate upload", () => {
  it("uploads a browser copy 900 ms after it and any other at once", async () => {
    fakeClock();
    const host = new TestHost(session);
    const engine = host.engine();
    const chrome = localClip("from chrome", { source_domain: "app:Google Chrome" });
    const terminal = localClip("from terminal");
    host.clips = [chrome, terminal];

    const chromeUpload = engine.uploadNewCapture(chrome);
    await engine.uploadNewCapture(terminal);
    expect((await serverRows()).map((r) => r.content)).toEqual(["from terminal"]);
    expect(host.clips[1].id).not.toMatch(/^local_/);

    await vi.advanceTimersByTimeAsync(chromiumUploadDelayMs - 50);
    expect(await serverRows()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(50);
    await chromeUpload;
    expect((await serverRows()).map((r) => r.content)).toEqual(["from terminal", "from chrome"]);
    expect(host.clips.every((c) => !c.id.startsWith("local_"))).toBe(true);
  });

  it("deletes the server copy of a capture the user deleted while it was on its way", async () => {
    const host = new TestHost(session);
    const engine = host.engine();
    const capture = localClip("deleted at once");
    host.clips = [capture];
    await standIn.fault({ path: "/api/clips/sync", mode: "slow", delayMs: 150, times: 1 });
    const upload = engine.uploadNewCapture(capture);
    host.suppress(capture);
    host.clips = [];
    await upload;
    await vi.waitFor(async () => expect((await serverRows())[0].deleted_at).toBeTruthy());
    expect(host.clips).toEqual([]);
  });

  it.each([
    [{ mode: "status", status: 500, body: { error: "Disk full" } }, ["Saved locally (Disk full)"]],
    [{ mode: "drop" }, [expect.stringMatching(/^Saved locally \(.+\)$/)]],
    [{ mode: "status", status: 401 }, []],
  ])("after %j the capture stays local and the toast is %j", async (fault, toasts) => {
    const host = new TestHost({ ...session, refreshToken: "" });
    const engine = host.engine();
    const capture = localClip("kept here");
    host.clips = [capture];
    await standIn.fault({ path: "/api/clips/sync", ...fault });
    await engine.uploadNewCapture(capture);
    expect(host.toasts).toEqual(toasts);
    expect(host.clips).toEqual([capture]);
  });
});

describe("cadence", () => {
  it("syncs every 6 s without realtime and on focus", async () => {
    await standIn.control("POST", "settings", { refuseRealtime: true });
    fakeClock();
    const host = new TestHost(session);
    started(host);
    await vi.advanceTimersByTimeAsync(syncTickMs);
    expect(await clipRequests()).toBe(0);
    await vi.advanceTimersByTimeAsync(pollSyncIntervalMs - syncTickMs);
    await vi.waitFor(async () => expect(await clipRequests()).toBe(1));
    await vi.advanceTimersByTimeAsync(pollSyncIntervalMs);
    await vi.waitFor(async () => expect(await clipRequests()).toBe(2));
    await vi.waitFor(() => expect(host.syncing).toBe(false));

    host.focus();
    await vi.waitFor(async () => expect(await clipRequests()).toBe(3));
    // Focus sets the mark: the timer waits a full interval again.
    await vi.advanceTimersByTimeAsync(syncTickMs);
    expect(await clipRequests()).toBe(3);
  });

  it("syncs every 30 s while realtime updates flow, and every 6 s once the channel drops", async () => {
    fakeClock();
    const host = new TestHost(session);
    const engine = started(host);
    await vi.waitFor(() => expect(engine.isRealtimeSubscribed()).toBe(true));
    await vi.advanceTimersByTimeAsync(realtimeSyncIntervalMs - syncTickMs);
    expect(await clipRequests()).toBe(0);
    await vi.advanceTimersByTimeAsync(syncTickMs);
    await vi.waitFor(async () => expect(await clipRequests()).toBe(1));

    await standIn.control("POST", "settings", { refuseRealtime: true });
    await standIn.control("POST", "realtime/drop");
    await vi.waitFor(() => expect(engine.isRealtimeSubscribed()).toBe(false));
    await vi.advanceTimersByTimeAsync(pollSyncIntervalMs);
    await vi.waitFor(async () => expect(await clipRequests()).toBe(2));
  });
});

describe("realtime", () => {
  it("merges rows written elsewhere: inserts, changes, the trash and deletions, secrets masked", async () => {
    const host = new TestHost(session);
    const engine = started(host);
    await vi.waitFor(() => expect(engine.isRealtimeSubscribed()).toBe(true));
    const channels = await standIn.control("GET", "realtime");
    expect(channels.channels[0].topic).toMatch(new RegExp(`^realtime:desktop-clips-realtime-${session.user.id}-\\d+$`));

    const email = session.user.email;
    const a = (await standIn.control("POST", "clips", { email, clip: { content: "A", content_hash: "a" } })).clip;
    await vi.waitFor(() => expect(host.clips.map((c) => c.content)).toEqual(["A"]));
    const b = (await standIn.control("POST", "clips", {
      email, clip: { content: "B", content_hash: "b", last_copied_at: "2020-01-01T00:00:00.000Z" },
    })).clip;
    await vi.waitFor(() => expect(host.clips.map((c) => c.content)).toEqual(["A", "B"]));

    await standIn.control("PATCH", `clips/${b.id}`, { is_pinned: true });
    await vi.waitFor(() => expect(host.clips.map((c) => c.content)).toEqual(["B", "A"]));
    expect(host.clips[0].is_pinned).toBe(true);

    await standIn.control("PATCH", `clips/${b.id}`, { deleted_at: new Date().toISOString() });
    await vi.waitFor(() => expect(host.clips.map((c) => c.id)).toEqual([a.id]));
    await standIn.control("DELETE", `clips/${a.id}`);
    await vi.waitFor(() => expect(host.clips).toEqual([]));

    await standIn.control("POST", "clips", {
      email, clip: { content: "v2:sealed", content_hash: "s", is_secret: true, secret_label: "Stripe key" },
    });
    await vi.waitFor(() => expect(host.clips).toHaveLength(1));
    expect(host.clips[0]).toMatchObject({ content: secretMask, secret_label: "Stripe key", is_secret: true });
  });

  it("replaces a capture's local entry by the row, sees only the user's own rows, and ends with the session", async () => {
    const host = new TestHost(session);
    const engine = started(host);
    await vi.waitFor(() => expect(engine.isRealtimeSubscribed()).toBe(true));
    const capture = localClip("captured here");
    host.clips = [capture];
    await standIn.control("POST", "clips", {
      email: session.user.email, clip: { content: "captured here", content_hash: capture.content_hash },
    });
    await vi.waitFor(() => expect(host.clips[0].id).not.toBe(capture.id));
    expect(host.clips).toHaveLength(1);

    const other = await standIn.account();
    await standIn.control("POST", "clips", { email: other.user.email, clip: { content: "not mine", content_hash: "x" } });
    host.setSession(null);
    expect(engine.isRealtimeSubscribed()).toBe(false);
    await vi.waitFor(async () => expect((await standIn.control("GET", "realtime")).channels).toEqual([]));
    expect(host.clips.map((c) => c.content)).toEqual(["captured here"]);
  });

  it("hands a renewed access token to the open channel, which goes on delivering with it", async () => {
    const expiring = { ...session, expiresAt: Math.floor(Date.now() / 1000) + 60 };
    const host = new TestHost(expiring);
    const engine = started(host);
    await vi.waitFor(() => expect(engine.isRealtimeSubscribed()).toBe(true));
    // Fewer than 90 s left: the sync's first request renews the token.
    await engine.syncNow();
    const renewed = host.session!.accessToken;
    expect(renewed).not.toBe(session.accessToken);
    await vi.waitFor(async () =>
      expect((await standIn.control("GET", "realtime")).channels.map((c: any) => c.accessToken)).toEqual([renewed]));
    const joinedTopic = (await standIn.control("GET", "realtime")).channels[0].topic;

    await standIn.control("POST", "tokens/expire", { token: session.accessToken });
    await standIn.control("POST", "clips", { email: session.user.email, clip: { content: "still live", content_hash: "sl" } });
    await vi.waitFor(() => expect(host.clips.map((c) => c.content)).toContain("still live"));
    // The same channel: the subscription was not set up anew.
    expect((await standIn.control("GET", "realtime")).channels[0].topic).toBe(joinedTopic);
  });

  it("comes back after the connection drops", async () => {
    const host = new TestHost(session);
    const engine = started(host);
    await vi.waitFor(() => expect(engine.isRealtimeSubscribed()).toBe(true));
    expect(await standIn.control("POST", "realtime/drop")).toEqual({ dropped: 1 });
    await vi.waitFor(() => expect(engine.isRealtimeSubscribed()).toBe(false));
    await vi.waitFor(() => expect(engine.isRealtimeSubscribed()).toBe(true), { timeout: 8_000 });
    await standIn.control("POST", "clips", { email: session.user.email, clip: { content: "after", content_hash: "af" } });
    await vi.waitFor(() => expect(host.clips.map((c) => c.content)).toEqual(["after"]));
  });
});

describe("session expiry", () => {
  it("signs out, stops syncing and leaves the list as it was", async () => {
    const host = new TestHost(session);
    const engine = started(host);
    host.clips = [localClip("local one")];
    await engine.syncNow();
    const before = host.clips;
    await standIn.control("POST", "tokens/expire", { email: session.user.email, refresh: true });
    await engine.syncNow({ silent: false });
    expect(host.session).toBeNull();
    expect(host.clips).toEqual(before);
    await standIn.control("DELETE", "requests");
    await engine.syncNow({ silent: false });
    expect(await standIn.requests()).toEqual({});
  });
});
