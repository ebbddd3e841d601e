// The clip history: the list in stored order, saved on every change, the
// short-lived check mark of a copied clip, and the deletions that sync must
// not bring back. Full pictures of image clips are kept out of the list (in
// the picture store) and read back only to be copied.

import { dropCapture, keepCapture, takeCaptureJournal } from "../bridge";
import type { JournalEntry } from "../bridge";
import { recoverCaptures } from "../capture";
import { copiedMarkMs } from "../clipActions";
import { createClipImages, storedClip } from "../clipImages";
import { listChange } from "../../logic/listChange";
import { openImageStore } from "../imageStore";
import type { ImageStore } from "../imageStore";
import { makeThumbnail } from "../thumbnails";
import { loadCaptureSeq, loadLocalClips, saveCaptureSeq, saveLocalClips } from "../storage";
import { Suppression } from "../suppression";
import type { ClipRecord } from "../../sync/types";
import { cell } from "./cell";
import type { Timers } from "./timers";

export interface ClipsOptions {
  images?: ImageStore;
  thumbnail?(dataUrl: string): Promise<string | null>;
  /** A picture could not be saved (called at most once per run). */
  pictureLost?(): void;
  /** The shell's capture journal (see keepCapture in the bridge). */
  journal?: {
    keep(seq: number, clip: object): Promise<void>;
    take(): Promise<JournalEntry[]>;
    drop(contentHash: string): Promise<void>;
  };
}

/** Captures between two stores of the settled capture number. */
export const storeSeqEvery = 32;

export function createClipsState(timers: Timers, options: ClipsOptions = {}) {
  const images = createClipImages({
    store: options.images ?? openImageStore(),
    thumbnail: options.thumbnail ?? makeThumbnail,
    update: (change) => update(change),
    pictureLost: () => options.pictureLost?.(),
  });
  const loaded = loadLocalClips();
  const list = cell<ClipRecord[]>(images.offload(loaded));
  if (list.get() !== loaded) saveLocalClips(list.get());
  const copiedClipId = cell<string | null>(null);
  const copiedTimer = timers.slot();
  const suppression = new Suppression();
  const journal = options.journal ?? { keep: keepCapture, take: takeCaptureJournal, drop: dropCapture };
  // Content this run put in the journal (the newest few hundred), with the
  // number of its capture: when the list lets one go (moved to the vault,
  // cut, removed by sync), its journal lines go too, so a clip's plain text
  // never outlives it there.
  const journaled = new Map<string, number>();
  // Captures are numbered, and the stored history carries a number that
  // settles every capture up to it: each one is in that history or was let
  // go by it. Journal entries past the number stored at start may be
  // captures the last run kept on disk but not yet in local storage (it
  // ended within the moment between the two): those come back here, the
  // others are in the history already. A number is the time of the capture,
  // or one more than the last when the clock stands behind, so the captures
  // of this run never take the numbers of the last one.
  //
  // The number is not stored with every capture (each write is a message to
  // the webview's storage process and a write there): a capture's own
  // record is what keeps it, and its journal line only saves it from a
  // crash. It is stored every storeSeqEvery captures, so the journal stays
  // short, and with any save that lets go of a clip whose capture it does
  // not settle yet, so that a clip removed after it was stored never comes
  // back from the journal.
  const committedSeq = loadCaptureSeq();
  let captureSeq = committedSeq;
  let storedSeq = committedSeq;
  const storeSeq = () => {
    if (captureSeq === storedSeq) return;
    saveCaptureSeq(captureSeq);
    storedSeq = captureSeq;
  };
  let unsettledCaptures = 0;
  const recovered = journal
    .take()
    .then((entries) => {
      const missed = entries.filter((entry) => entry.seq > committedSeq);
      if (missed.length === 0) return;
      update((clips) => recoverCaptures(clips, missed.map((entry) => entry.clip)));
      captureSeq = Math.max(captureSeq, ...missed.map((entry) => entry.seq));
      storeSeq();
    })
    .catch(() => {});

  /**
   * Changes the list as a function of the latest one and saves the result,
   * so overlapping changes (a capture during a sync) never lose each other's entries.
   */
  function update(change: (clips: ClipRecord[]) => ClipRecord[]): void {
    const before = list.get();
    const changed = change(before);
    if (changed === before) return;
    // What came and went: a capture's work is its own clip and the one it lets go, not the whole list.
    const { added, removed } = listChange(before, changed);
    const next = images.offload(changed, added);
    list.set(next);
    saveLocalClips(next);
    images.collect(removed, next);
    if (journaled.size > 0) dropGone(removed, next);
  }

  /** Drops the journal lines of content that left the list with `removed` and that `next` no longer holds. */
  function dropGone(removed: readonly ClipRecord[], next: readonly ClipRecord[]): void {
    const gone: string[] = [];
    for (const clip of removed) {
      const hash = clip.content_hash;
      if (!journaled.has(hash) || gone.includes(hash) || holds(next, hash)) continue;
      gone.push(hash);
    }
    dropJournaled(gone);
  }

  function dropJournaled(gone: readonly string[]): void {
    if (gone.length === 0) return;
    let unsettled = false;
    for (const hash of gone) if (journaled.get(hash)! > storedSeq) unsettled = true;
    // In the same turn as the save that let them go, so both are committed together.
    if (unsettled) storeSeq();
    for (const hash of gone) {
      journaled.delete(hash);
      void journal.drop(hash).catch(() => {});
    }
  }

  /** Shows the copy button's check mark on the clip for a moment. */
  function markCopied(id: string): void {
    copiedClipId.set(id);
    copiedTimer.start(copiedMarkMs, () => copiedClipId.set(null));
  }

  /** Keeps a clip a capture just added (and saved) on disk at once, ahead of local storage. */
  function keepCaptured(clip: ClipRecord): void {
    captureSeq = Math.max(captureSeq + 1, Date.now());
    void journal.keep(captureSeq, storedClip(clip)).catch(() => {});
    // The save that added the clip came first, so the number goes with or after its record.
    if (++unsettledCaptures >= storeSeqEvery) {
      unsettledCaptures = 0;
      storeSeq();
    }
    if (!clip.content_hash) return;
    journaled.delete(clip.content_hash);
    journaled.set(clip.content_hash, captureSeq);
    if (journaled.size > 300) journaled.delete(journaled.keys().next().value!);
    // A clip the cut let go at once (the history is full of pinned clips) leaves the journal as it came.
    if (!holds(list.get(), clip.content_hash)) dropJournaled([clip.content_hash]);
  }

  return {
    list,
    copiedClipId,
    update,
    keepCaptured,
    /** Resolves once the captures of the journal are back in the list. */
    recovered,
    markCopied,
    suppression,
    /** The full picture of an image clip, read from the picture store. */
    fullImage: images.fullImage,
    /** Tidies the picture store against the list; once, at start. */
    sweepImages: () => images.sweep(list.get),
    /** Resolves when the picture work started so far is done. */
    imagesSettled: images.settled,
  };
}

/** Whether a clip of `clips` has the content hash; the newest are looked at first, where a new copy is. */
function holds(clips: readonly ClipRecord[], hash: string): boolean {
  for (const clip of clips) if (clip.content_hash === hash) return true;
  return false;
}

export type ClipsState = ReturnType<typeof createClipsState>;
