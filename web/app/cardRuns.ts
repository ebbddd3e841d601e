// The list's cards in runs, so that a change near the top of a long list
// renders again only the runs it touches and Preact passes over the rest
// whole. A run is anchored to clips, not to places: about one clip in
// `anchorEvery`, chosen by a hash of its id, ends a run, and a run's key is
// the id of the clip that ends it ("tail" after the last such clip).
//
// The runs are cut along the whole history, not the visible list: a clip's
// run is the same whatever the search or filter leaves of it, so the cards a
// keystroke keeps stay in runs of the same key, where Preact keeps them.
//
// A capture at the top then leaves every run's key and clips as they were
// but the first run's (which takes the new card, or a new run of its own
// when the new clip ends one) and the last one's (which the history cap
// cuts). A deletion or a move changes the runs it takes a clip from and to.

import type { ClipRecord } from "../sync/types";

/** About one clip in this many ends a run. */
export const anchorEvery = 16;

/** The key of the run after the last anchor of the history. */
export const tailKey = "tail";

export interface CardRun {
  /** The id of the clip that ends the run in the history, or `tailKey`. */
  key: string;
  /** The place of the run's first card in the list. */
  start: number;
  clips: readonly ClipRecord[];
}

/** Whether a run ends at a clip with this id: a hash of the id, so the same clip always says the same. */
export function endsRun(id: string): boolean {
  // FNV-1a over the id's UTF-16 units.
  let hash = 0x811c9dc5;
  for (let i = 0; i < id.length; i++) {
    hash ^= id.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193);
  }
  return (hash >>> 0) % anchorEvery === 0;
}

const keysOfHistory = new WeakMap<readonly ClipRecord[], Map<string, string>>();

/** Each clip id of the history with the key of its run; worked out once per history list. */
function runKeys(history: readonly ClipRecord[]): Map<string, string> {
  let keys = keysOfHistory.get(history);
  if (keys) return keys;
  keys = new Map();
  let key = tailKey;
  for (let i = history.length - 1; i >= 0; i--) {
    const id = String(history[i].id);
    if (endsRun(id)) key = `run:${id}`;
    keys.set(id, key);
  }
  keysOfHistory.set(history, keys);
  return keys;
}

/**
 * The first `count` clips of `clips` (the visible list, in history order) in
 * runs, in order: every clip is in exactly one run and no two runs share a
 * key. A clip the history does not hold joins the run before it.
 */
export function cardRuns(clips: readonly ClipRecord[], history: readonly ClipRecord[], count = clips.length): CardRun[] {
  const keys = runKeys(history);
  const end = Math.min(count, clips.length);
  const runs: CardRun[] = [];
  const taken = new Set<string>();
  let start = 0;
  let base = "";
  let key = "";
  for (let i = 0; i < end; i++) {
    const own = keys.get(String(clips[i].id));
    if (i > 0 && (own === undefined || own === base)) continue;
    if (i > start) runs.push({ key, start, clips: clips.slice(start, i) });
    start = i;
    base = own ?? tailKey;
    key = base;
    // A list out of the history's order would meet a key again: the later run takes another.
    for (let n = 2; taken.has(key); n++) key = `${base}#${n}`;
    taken.add(key);
  }
  if (end > start) runs.push({ key, start, clips: clips.slice(start, end) });
  return runs;
}
