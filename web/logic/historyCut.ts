// The one cut of the clip history. Every place that bounds the list (a new
// capture, a vault save, a sync merge, the local store) calls it, so pinning
// means the same thing everywhere: a pinned clip is never cut.

/** Most clips the history keeps (pinned clips may take it past this). */
export const maxHistoryClips = 250;

/** What the cut needs to know of an entry. */
export interface Cuttable {
  is_pinned?: boolean | null;
}

/**
 * Bounds a history, newest first, to `limit` entries by removing the unpinned
 * entries that stand last (the oldest). Pinned entries always stay, so when
 * more than `limit` are pinned the result holds all of them and nothing else.
 * Order is kept; the list given is never changed.
 */
export function cutHistory<T extends Cuttable>(clips: readonly T[], limit: number = maxHistoryClips): T[] {
  const bound = Math.max(0, Math.floor(limit));
  if (clips.length <= bound) return clips.slice();
  let pinned = 0;
  for (const clip of clips) if (clip.is_pinned) pinned++;
  // Unpinned entries that fit beside every pinned one, taken from the front.
  let unpinnedRoom = Math.max(0, bound - pinned);
  const kept: T[] = [];
  for (const clip of clips) {
    if (clip.is_pinned) kept.push(clip);
    else if (unpinnedRoom > 0) {
      kept.push(clip);
      unpinnedRoom--;
    }
  }
  return kept;
}
