// What the picker and capture intake ask of the cloud side. Signed out, every
// one of these does nothing; the sync engine supplies the real ones.

import { createSyncEngine } from "../sync/engine";
import type { SyncHost } from "../sync/engine";
import type { ClipRecord, DesktopSession } from "../sync/types";

export interface CloudActions {
  /** A full sync; a silent one shows no toast. Does nothing while signed out. */
  syncNow(options: { silent: boolean }): Promise<void>;
  /** Hands a new local capture to the upload queue. */
  uploadNewCapture(clip: ClipRecord): Promise<void>;
  setClipPinned(session: DesktopSession, clipId: string, pinned: boolean): Promise<unknown>;
  deleteServerClip(session: DesktopSession, clipId: string): Promise<unknown>;
  /** Starts the sync timer and focus trigger; returns what stops them. */
  startBackgroundSync(): () => void;
}

export const localOnlyCloud: CloudActions = {
  syncNow: async () => {},
  uploadNewCapture: async () => {},
  setClipPinned: async () => undefined,
  deleteServerClip: async () => undefined,
  startBackgroundSync: () => () => {},
};

/** Makes the cloud side from the application's state, once that exists. */
export type CloudFactory = (host: SyncHost) => CloudActions;

/** The sync engine against the product's service. */
export const connectCloud: CloudFactory = (host) => createSyncEngine(host);
