// The clip history: the list in stored order, saved on every change, the
// short-lived check mark of a copied clip, and the deletions that sync must
// not bring back.

import { copiedMarkMs } from "../clipActions";
import { loadLocalClips, saveLocalClips } from "../storage";
import { Suppression } from "../suppression";
import type { ClipRecord } from "../../sync/types";
import { cell } from "./cell";
import type { Timers } from "./timers";

export function createClipsState(timers: Timers) {
  const list = cell<ClipRecord[]>(loadLocalClips());
  const copiedClipId = cell<string | null>(null);
  const copiedTimer = timers.slot();
  const suppression = new Suppression();

  /**
   * Changes the list as a function of the latest one and saves the result,
   * so overlapping changes (a capture during a sync) never lose each other's entries.
   */
  function update(change: (clips: ClipRecord[]) => ClipRecord[]): void {
    const next = change(list.get());
    list.set(next);
    saveLocalClips(next);
  }

  /** Shows the copy button's check mark on the clip for a moment. */
  function markCopied(id: string): void {
    copiedClipId.set(id);
    copiedTimer.start(copiedMarkMs, () => copiedClipId.set(null));
  }

  return { list, copiedClipId, update, markCopied, suppression };
}

export type ClipsState = ReturnType<typeof createClipsState>;
