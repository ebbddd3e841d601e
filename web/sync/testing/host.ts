// The application side of the sync engine for its tests: the clip list,
// session, collections, toasts and deletions, kept in plain fields.

import { createSyncEngine } from "../engine";
import type { SyncHost } from "../engine";
import { saveSession } from "../sessionStore";
import { onSessionExpired } from "../session";
import type { ClipRecord, CollectionRecord, DesktopSession } from "../types";
import { textClipRecord } from "./clipRecord";
import { NodeWebSocket } from "./standIn";

export class TestHost {
  clips: ClipRecord[] = [];
  collections: CollectionRecord[] = [];
  toasts: string[] = [];
  syncing = false;
  saves = 0;
  session: DesktopSession | null;
  suppressedIds = new Set<string>();
  suppressedHashes = new Set<string>();
  /** Full pictures by content hash, as the picture store keeps them. */
  pictures = new Map<string, string>();
  private sessionListeners = new Set<(session: DesktopSession | null) => void>();
  private focusListeners = new Set<() => void>();

  constructor(session: DesktopSession | null) {
    this.session = session;
    saveSession(session);
    onSessionExpired(() => this.setSession(null));
  }

  setSession(session: DesktopSession | null): void {
    this.session = session;
    saveSession(session);
    for (const listener of this.sessionListeners) listener(session);
  }

  focus(): void {
    for (const listener of this.focusListeners) listener();
  }

  suppress(clip: ClipRecord): void {
    this.suppressedIds.add(clip.id);
    this.suppressedHashes.add(clip.content_hash);
  }

  host(): SyncHost {
    return {
      session: () => this.session,
      sessionChanged: (session) => this.setSession(session),
      watchSession: (listener) => {
        this.sessionListeners.add(listener);
        return () => this.sessionListeners.delete(listener);
      },
      clips: () => this.clips,
      updateClips: (change) => {
        this.clips = change(this.clips);
        this.saves += 1;
      },
      setCollections: (collections) => {
        this.collections = collections;
      },
      setSyncing: (syncing) => {
        this.syncing = syncing;
      },
      showToast: (text) => this.toasts.push(text),
      isSuppressed: (id, hash) => this.suppressedIds.has(id) || (hash ? this.suppressedHashes.has(hash) : false),
      fullImage: async (clip) => this.pictures.get(clip.content_hash) ?? null,
      onWindowFocus: (listener) => {
        this.focusListeners.add(listener);
        return () => this.focusListeners.delete(listener);
      },
      realtimeClientOptions: { transport: NodeWebSocket },
    };
  }

  engine() {
    return createSyncEngine(this.host());
  }
}

let counter = 0;

/** A local capture as the capture path makes it. */
export function localClip(content: string, fields: Partial<ClipRecord> = {}): ClipRecord {
  counter += 1;
  const now = new Date(Date.now() - counter).toISOString();
  return {
    ...textClipRecord({
      id: `local_${Date.now()}_${counter}`,
      user_id: "local",
      content,
      content_hash: `${counter.toString(16)}${content.length.toString(16)}`.padStart(64, "c"),
      source_domain: "app:Terminal",
      created_at: now,
    }),
    ...fields,
  };
}
