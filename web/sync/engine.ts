// The sync engine: the immediate upload of each capture, the batch upload of
// local clips, the full sync, their cadence, and the realtime merges. It
// works on the application's clip list through the host and holds no view.

import { deleteServerClip, fetchClips, fetchCollections, maxSyncItems, setClipPinned, syncClips } from "./endpoints";
import { mergeFullSync, mergeRealtimeChange, mergeUploadAnswer } from "./merge";
import type { IsSuppressed } from "./merge";
import { createRealtimeSubscription } from "./realtime";
import type { RealtimeEvent } from "./realtime";
import { failureMessage } from "./request";
import { readServerClip } from "./serverRows";
import type { SessionChanged } from "./session";
import { batchItem, captureItem, isChromiumSource, isLocalClip } from "./syncItems";
import type { ClipRecord, CollectionRecord, DesktopSession } from "./types";

/** How often the sync timer looks whether a sync is due. */
export const syncTickMs = 3_000;
/** Least time between timed syncs while realtime updates flow. */
export const realtimeSyncIntervalMs = 30_000;
/** Least time between timed syncs without realtime updates. */
export const pollSyncIntervalMs = 6_000;
/** Chromium-family browsers finish writing the clipboard late; their copies wait this long. */
export const chromiumUploadDelayMs = 900;

export interface SyncHost {
  session(): DesktopSession | null;
  /** A refreshed session becomes the current one (it is stored already). */
  sessionChanged: SessionChanged;
  /** Hears of every change of the current session; returns what stops it. */
  watchSession(listener: (session: DesktopSession | null) => void): () => void;
  /** The list as last shown. */
  clips(): ClipRecord[];
  /** Changes the list as a function of the latest one and saves it. */
  updateClips(change: (clips: ClipRecord[]) => ClipRecord[]): void;
  setCollections(collections: CollectionRecord[]): void;
  setSyncing(syncing: boolean): void;
  showToast(text: string): void;
  isSuppressed: IsSuppressed;
  /**
   * The full picture of an image clip whose list entry keeps only a
   * thumbnail, so a batch upload sends the picture and not the thumbnail.
   */
  fullImage?(clip: ClipRecord): Promise<string | null>;
  /** Hears of the window gaining the focus; returns what stops it. */
  onWindowFocus?(listener: () => void): () => void;
  /** Options for the realtime client, for tests. */
  realtimeClientOptions?: Record<string, unknown>;
}

function windowFocus(listener: () => void): () => void {
  if (typeof window === "undefined") return () => {};
  window.addEventListener("focus", listener);
  return () => window.removeEventListener("focus", listener);
}

export function createSyncEngine(host: SyncHost) {
  let inFlight: Promise<void> | null = null;
  let realtimeSubscribed = false;
  let lastTimedSync = Date.now();

  /** The clip with its full picture in place of the thumbnail the list keeps. */
  async function withFullImage(clip: ClipRecord): Promise<ClipRecord> {
    if (clip.clip_type !== "image" || !host.fullImage || clip.metadata?.imageBase64) return clip;
    const full = await host.fullImage(clip).catch(() => null);
    return full ? { ...clip, metadata: { ...(clip.metadata ?? {}), imageBase64: full } } : clip;
  }

  async function uploadLocalClips(session: DesktopSession): Promise<void> {
    const candidates = host
      .clips()
      .filter(
        (clip) => isLocalClip(clip) && !clip.is_secret && (clip.content ?? "").trim() !== "" &&
          !host.isSuppressed(clip.id, clip.content_hash),
      );
    if (candidates.length === 0) return;
    const now = new Date().toISOString();
    const items = await Promise.all(
      candidates.slice(0, maxSyncItems).map(async (clip) => batchItem(await withFullImage(clip), now)),
    );
    const result = await syncClips(session, items, host.sessionChanged);
    if (!result.ok || !result.clips?.length) return;
    const answer = result.clips;
    host.updateClips((list) => mergeUploadAnswer(list, answer, host.isSuppressed));
  }

  async function runFullSync(silent: boolean, session: DesktopSession): Promise<void> {
    host.setSyncing(true);
    try {
      await uploadLocalClips(session);
      const current = host.session();
      if (!current) return;
      const server = await fetchClips(current, host.sessionChanged);
      const collections = await fetchCollections(host.session() ?? current, host.sessionChanged);
      const merged = mergeFullSync(host.clips(), server, host.isSuppressed);
      host.updateClips(() => merged.list);
      host.setCollections(collections);
      if (!silent) host.showToast(`Synced ${merged.serverCount} clips`);
    } catch (error) {
      if (!silent) host.showToast(failureMessage(error, "Sync failed"));
    } finally {
      host.setSyncing(false);
    }
  }

  /** The full sync; while one runs, every call shares it. Does nothing signed out. */
  function syncNow(silent = true): Promise<void> {
    if (inFlight) return inFlight;
    const session = host.session();
    if (!session) return Promise.resolve();
    inFlight = runFullSync(silent, session).finally(() => {
      inFlight = null;
    });
    return inFlight;
  }

  /** Uploads one new capture at once; its server row replaces the local entry. */
  async function uploadNewCapture(clip: ClipRecord): Promise<void> {
    if (isChromiumSource(clip.source_domain)) {
      await new Promise((resolve) => setTimeout(resolve, chromiumUploadDelayMs));
    }
    const session = host.session();
    if (!session) return;
    const result = await syncClips(session, [captureItem(clip)], host.sessionChanged);
    if (result.ok) {
      if (!result.clips?.length) return;
      const server = result.clips.find((c) => c.content_hash === clip.content_hash) ?? result.clips[0];
      if (host.isSuppressed(clip.id, clip.content_hash)) {
        // Deleted while it was on its way: the server's copy goes too.
        const now = host.session();
        if (now && !isLocalClip(server)) void deleteServerClip(now, server.id, host.sessionChanged).catch(() => {});
        return;
      }
      host.updateClips((list) =>
        list.some((entry) => entry.id === clip.id) ? list.map((entry) => (entry.id === clip.id ? server : entry)) : list,
      );
      return;
    }
    if (result.status !== 401) host.showToast(`Saved locally (${result.error})`);
  }

  function applyRealtime(event: RealtimeEvent): void {
    const row = event.new && Object.keys(event.new).length ? readServerClip(event.new) : null;
    const oldId = event.old && (typeof event.old.id === "string" || typeof event.old.id === "number") ? String(event.old.id) : null;
    const next = mergeRealtimeChange(host.clips(), event.eventType, row, oldId, host.isSuppressed);
    if (next) host.updateClips(() => next);
  }

  const realtime = createRealtimeSubscription({
    session: host.session,
    sessionChanged: host.sessionChanged,
    onChange: applyRealtime,
    onSubscribed: (subscribed) => {
      realtimeSubscribed = subscribed;
    },
    clientOptions: host.realtimeClientOptions,
  });

  /** Starts the sync timer, the focus trigger and the realtime subscription; returns what stops them. */
  function startBackgroundSync(): () => void {
    lastTimedSync = Date.now();
    const timer = setInterval(() => {
      const due = realtimeSubscribed ? realtimeSyncIntervalMs : pollSyncIntervalMs;
      if (Date.now() - lastTimedSync < due) return;
      lastTimedSync = Date.now();
      void syncNow(true).catch(() => {});
    }, syncTickMs);
    const stopFocus = (host.onWindowFocus ?? windowFocus)(() => {
      lastTimedSync = Date.now();
      void syncNow(true).catch(() => {});
    });
    realtime.follow(host.session());
    const stopWatching = host.watchSession((session) => realtime.follow(session));
    return () => {
      clearInterval(timer);
      stopFocus();
      stopWatching();
      realtime.stop();
    };
  }

  return {
    syncNow: (options: { silent: boolean } = { silent: true }) => syncNow(options.silent),
    uploadLocalClips,
    uploadNewCapture,
    startBackgroundSync,
    setClipPinned: (session: DesktopSession, id: string, pinned: boolean) =>
      setClipPinned(session, id, pinned, host.sessionChanged),
    deleteServerClip: (session: DesktopSession, id: string) => deleteServerClip(session, id, host.sessionChanged),
    isRealtimeSubscribed: () => realtimeSubscribed,
  };
}

export type SyncEngine = ReturnType<typeof createSyncEngine>;
