// The order of realtime merges: pinned clips first, each group newest first.

import type { ClipRecord } from "./types";

/** A clip time (ISO 8601 text or epoch milliseconds as digits) in milliseconds; NaN when unreadable. */
export function clipTime(text: string | null | undefined): number {
  if (!text) return Number.NaN;
  if (/^\d+$/.test(text)) return Number(text);
  return Date.parse(text);
}

function copiedTime(clip: ClipRecord): number {
  return clipTime(clip.last_copied_at || clip.created_at);
}

/**
 * A stable sort: pinned before unpinned, then by the time of the last copy
 * (of the creation when there is none), newest first. Times that cannot be
 * read compare as equal.
 */
export function sortClips(clips: readonly ClipRecord[]): ClipRecord[] {
  return clips
    .map((clip, index) => ({ clip, index, time: copiedTime(clip) }))
    .sort((a, b) => {
      if (Boolean(a.clip.is_pinned) !== Boolean(b.clip.is_pinned)) return a.clip.is_pinned ? -1 : 1;
      const byTime = Number.isNaN(a.time) || Number.isNaN(b.time) ? 0 : b.time - a.time;
      return byTime || a.index - b.index;
    })
    .map(({ clip }) => clip);
}
