// The stored clip history: one local-storage record per clip, so a capture,
// a pin or a delete writes only the records it changes.
//
// Layout: each clip is kept under a key of its own that starts with
// "quillane_desktop_clip_v2:", as the text {"rank":<number>,"clip":<the clip
// as JSON>}. The history reads back by rank, highest first, whatever the
// keys; a new clip at the top takes one more than the rank below it, so no
// other record is rewritten (see orderRanks). A clip new to storage takes
// the key of a record the same save lets go (the oldest clip a capture cuts,
// the older copy of content copied again), so such a capture writes one
// record and removes none; with no such record it takes the prefix and its
// id, and a second clip with an id already used in the same list the id
// with "#2", "#3" and so on added. A clip keeps its key from save to save.
//
// Older versions kept the whole history as one JSON array under
// "quillane_desktop_local_clips_v1". When that key is present it is the
// newest part of the history: its clips are written as records (records
// already equal are left; records of clips it does not hold stay below
// them), and the key is removed only once every record is written. A start
// interrupted in the middle finds the old key again and does the same, so
// nothing is lost or doubled.

import { cutHistory, maxHistoryClips } from "../logic/historyCut";
import { listChange } from "../logic/listChange";
import { salvageArray } from "../logic/salvageArray";
import { orderRanks } from "../logic/storedOrder";
import { storedClip } from "./clipImages";
import type { ClipRecord } from "../sync/types";

export const clipKeyPrefix = "quillane_desktop_clip_v2:";
/** The whole-list history of older versions, moved to the records on load. */
export const localClipsKey = "quillane_desktop_local_clips_v1";
/** Where an old history that did not read back whole is kept, next to the clips recovered from it. */
export const unreadableClipsKey = "quillane_desktop_local_clips_v1_unreadable";

/** Most clips kept in the history. */
export const maxLocalClips = maxHistoryClips;
/** Entries kept when the full history does not fit in storage. */
export const fallbackLocalClips = 120;

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

const clipTypes: ReadonlySet<string> = new Set(["text", "link", "code", "image", "component"]);

const textOr = <T>(value: unknown, fallback: T): string | T => (typeof value === "string" ? value : fallback);
const timeText = (value: unknown): string =>
  typeof value === "string" ? value : typeof value === "number" && Number.isFinite(value) ? String(value) : "";
const usableId = (value: unknown): value is string => typeof value === "string" && value !== "";

/**
 * A stored entry as the views can read it, or null for one that is no clip
 * at all. Fields of the wrong type take their empty form; fields the page
 * does not know pass through unchanged.
 */
export function normalizeStoredClip(value: unknown, index: number): ClipRecord | null {
  if (!value || typeof value !== "object" || Array.isArray(value)) return null;
  const entry = value as Record<string, unknown>;
  const metadata = entry.metadata;
  const clip: ClipRecord = {
    ...(entry as Partial<ClipRecord>),
    id: usableId(entry.id) ? entry.id : `local_0_stored${index}`,
    user_id: textOr(entry.user_id, "local"),
    content: textOr(entry.content, ""),
    content_hash: textOr(entry.content_hash, ""),
    source_domain: textOr(entry.source_domain, null),
    is_pinned: entry.is_pinned === true,
    is_secret: entry.is_secret === true,
    use_count: typeof entry.use_count === "number" && Number.isFinite(entry.use_count) ? entry.use_count : 1,
    collection_id: textOr(entry.collection_id, null),
    tags: Array.isArray(entry.tags) ? entry.tags.filter((tag): tag is string => typeof tag === "string") : [],
    metadata: metadata && typeof metadata === "object" && !Array.isArray(metadata) ? (metadata as ClipRecord["metadata"]) : null,
    created_at: timeText(entry.created_at),
    last_copied_at: timeText(entry.last_copied_at),
  };
  if (typeof entry.clip_type === "string" && clipTypes.has(entry.clip_type)) clip.clip_type = entry.clip_type as ClipRecord["clip_type"];
  else delete clip.clip_type;
  for (const field of ["shortcut", "secret_label", "note", "encryption_version"] as const) {
    if (field in entry && typeof entry[field] !== "string") delete clip[field];
  }
  return clip;
}

// ---------------------------------------------------------------------------
// What storage holds, as far as this page knows: each record's rank and the
// JSON text of its clip. Saves compare with it and touch only what differs.
// It is read again from storage when storage changed behind the page's back
// (another number of keys, or the top record not the one last written).

interface Held {
  rank: number;
  clip: string;
}

interface Known {
  store: Storage;
  records: Map<string, Held>;
  length: number;
  /** The first key of the last save and its record text, checked before the next. */
  top: [string, string] | null;
  /**
   * The list the last save stored whole, when each of its clips is stored
   * under the key it keeps (see saveChange); null when the next save plans
   * every record again.
   */
  saved: readonly ClipRecord[] | null;
}

let known: Known | null = null;

const recordText = (rank: number, clip: string) => `{"rank":${JSON.stringify(rank)},"clip":${clip}}`;
const recordStart = /^\{"rank":(-?[0-9][0-9.eE+-]*),"clip":/;

/** A record's rank and clip text, or null when the text is no record. */
function readRecord(text: string): Held | null {
  const start = recordStart.exec(text);
  if (start && text.endsWith("}")) {
    const rank = Number(start[1]);
    if (Number.isFinite(rank)) return { rank, clip: text.slice(start[0].length, -1) };
  }
  // Not in the form this page writes: read it whole.
  try {
    const value: unknown = JSON.parse(text);
    if (!value || typeof value !== "object" || !("clip" in value)) return null;
    const { rank, clip } = value as { rank?: unknown; clip: unknown };
    return { rank: typeof rank === "number" && Number.isFinite(rank) ? rank : Number.NEGATIVE_INFINITY, clip: JSON.stringify(clip) ?? "null" };
  } catch {
    return null;
  }
}

function clipKeys(store: Storage): string[] {
  // The keys in one call: reading them one index at a time is slower in some engines.
  let keys: string[];
  try {
    keys = Object.keys(store);
  } catch {
    keys = [];
  }
  if (keys.length !== store.length) {
    keys = [];
    for (let i = 0; i < store.length; i++) keys.push(store.key(i) ?? "");
  }
  return keys.filter((key) => key.startsWith(clipKeyPrefix));
}

interface Read {
  records: Map<string, Held>;
  /** Each readable record's clip, parsed. */
  values: Map<string, object>;
  unreadable: string[];
}

/** Reads every clip record; ones that do not hold a clip are named in `unreadable` and left where they are. */
function readRecords(store: Storage): Read {
  const records = new Map<string, Held>();
  const values = new Map<string, object>();
  const unreadable: string[] = [];
  for (const key of clipKeys(store)) {
    const text = store.getItem(key);
    const record = text === null ? null : readRecord(text);
    let value: unknown = null;
    try {
      if (record) value = JSON.parse(record.clip);
    } catch {
      value = null;
    }
    if (record && value && typeof value === "object" && !Array.isArray(value)) {
      records.set(key, record);
      values.set(key, value);
    } else unreadable.push(key);
  }
  return { records, values, unreadable };
}

function remember(store: Storage, records: Map<string, Held>): Known {
  known = { store, records, length: store.length, top: null, saved: null };
  return known;
}

function knownRecords(store: Storage): Known {
  const current = known;
  if (current && current.store === store && current.length === store.length && (!current.top || store.getItem(current.top[0]) === current.top[1])) {
    return current;
  }
  return remember(store, readRecords(store).records);
}

// The JSON text of each stored clip, kept with the clip. Clips are never
// changed in place (a change makes a new record), so a save stringifies only
// the clips that are new since the last one.
const clipJson = new WeakMap<object, string>();
// The key each clip is stored under, once it has one.
const clipKey = new WeakMap<object, string>();

function storedClipJson(clip: ClipRecord): string {
  let text = clipJson.get(clip);
  if (text === undefined) {
    text = JSON.stringify(storedClip(clip)) ?? "null";
    clipJson.set(clip, text);
  }
  return text;
}

// ---------------------------------------------------------------------------
// Loading.

function warn(message: string): void {
  try {
    console.warn(`quillane: ${message}`);
  } catch {
    // No console: nothing to tell.
  }
}

/** The entries of an old whole-list history; null when it holds none. `whole` is false when only parts of it could be read. */
function readOldHistory(text: string): { entries: unknown[]; whole: boolean } | null {
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? { entries: value, whole: true } : null;
  } catch {
    const entries = salvageArray(text);
    return entries && entries.length > 0 ? { entries, whole: false } : null;
  }
}

function normalizeAll(entries: readonly unknown[]): ClipRecord[] {
  const clips: ClipRecord[] = [];
  entries.forEach((value, index) => {
    const clip = normalizeStoredClip(value, index);
    if (clip) clips.push(clip);
  });
  return clips;
}

/**
 * The old list's clips, then the records' clips it does not hold (by id or
 * content). A move cut short leaves only records of the old list's own
 * clips; records of other clips were written by this version before an older
 * one, which reads only the old key, wrote it again: they are history too.
 */
function withRecordsBeside(clips: ClipRecord[], records: readonly ClipRecord[]): ClipRecord[] {
  const ids = new Set(clips.map((clip) => clip.id));
  const hashes = new Set(clips.map((clip) => clip.content_hash).filter((hash) => hash !== ""));
  const others = records.filter((clip) => !ids.has(clip.id) && !hashes.has(clip.content_hash));
  return others.length > 0 ? [...clips, ...others] : clips;
}

/** Moves an old whole-list history to the records; gives its clips, or null when it holds none. */
function migrate(store: Storage, text: string): ClipRecord[] | null {
  const old = readOldHistory(text);
  if (!old || !old.whole) {
    // What did not read is kept aside, never dropped without a word.
    warn(old ? "part of the stored history could not be read; kept aside" : "the stored history could not be read; kept aside");
    try {
      store.setItem(unreadableClipsKey, text);
    } catch {
      // No room to keep it aside: the clips that did read still move.
    }
    if (!old) {
      if (store.getItem(unreadableClipsKey) === text) store.removeItem(localClipsKey);
      return null;
    }
  }
  const clips = withRecordsBeside(normalizeAll(old.entries), loadRecords(store));
  const state = knownRecords(store);
  if (!writeHistory(store, state, clips, true)) {
    // Storage cannot hold both forms at once: the old one goes first, and
    // the records are written in the same task.
    store.removeItem(localClipsKey);
    state.length = store.length;
    writeHistory(store, state, clips, false);
  }
  store.removeItem(localClipsKey);
  state.length = store.length;
  return clips;
}

/** The stored history, newest first; entries that are not clips are left out, the others made readable. */
export function loadLocalClips(): ClipRecord[] {
  const store = storage();
  if (!store) return [];
  try {
    const old = store.getItem(localClipsKey);
    if (old !== null) {
      const migrated = migrate(store, old);
      if (migrated) return migrated;
    }
    return loadRecords(store);
  } catch (error) {
    warn(`the stored history could not be read: ${String(error)}`);
    return [];
  }
}

function loadRecords(store: Storage): ClipRecord[] {
  const { records, values, unreadable } = readRecords(store);
  if (unreadable.length > 0) warn(`${unreadable.length} stored clip(s) could not be read and stay in storage: ${unreadable.join(", ")}`);
  remember(store, records);
  const order = [...records.entries()].sort(([keyA, a], [keyB, b]) =>
    a.rank === b.rank ? (keyA < keyB ? -1 : keyA > keyB ? 1 : 0) : b.rank > a.rank ? 1 : -1,
  );
  const clips: ClipRecord[] = [];
  order.forEach(([key, held], index) => {
    const value = values.get(key)!;
    const clip = normalizeStoredClip(value, index)!;
    // The stored text reads back as this clip, so it stands for it in the next save.
    if (usableId((value as { id?: unknown }).id) && storedClip(clip) === clip) clipJson.set(clip, held.clip);
    if (usableId(clip.id)) clipKey.set(clip, key);
    clips.push(clip);
  });
  return clips;
}

// ---------------------------------------------------------------------------
// Saving.

interface Plan {
  keys: string[];
  wanted: Set<string>;
  texts: string[];
  ranks: number[];
  /** Keys taken over from records this save lets go: what they hold is no clip of the list. */
  reused: Set<string>;
  /** Every clip has an id of its own and is stored under the key it keeps: a later save can go by the change alone. */
  keyed: boolean;
}

/** Each clip's key, clip text and rank, in list order. */
function plan(state: Known, clips: readonly ClipRecord[], reduced: boolean): Plan {
  const keys: string[] = [];
  const texts: string[] = [];
  const held: (number | undefined)[] = [];
  const used = new Set<string>();
  // Clips whose key holds no record yet, by place in the list.
  const fresh: number[] = [];
  const placed: ClipRecord[] = [];
  const reused = new Set<string>();
  let keyed = true;
  clips.forEach((clip, index) => {
    if (!clip || typeof clip !== "object" || Array.isArray(clip)) {
      keyed = false;
      return;
    }
    let text: string;
    let id = clip.id;
    if (!usableId(id)) {
      // Read back, it takes the id of its place in the list: store that id.
      id = `local_0_stored${index}`;
      text = JSON.stringify({ ...storedClip(clip), id });
    } else text = storedClipJson(clip);
    if (reduced) text = withoutInlinePicture(text);
    let key = usableId(clip.id) ? baseKey(clip) : clipKeyPrefix + id;
    if (!usableId(clip.id) || used.has(key)) keyed = false;
    for (let n = 2; used.has(key); n++) key = `${clipKeyPrefix}${id}#${n}`;
    used.add(key);
    const record = state.records.get(key);
    if (!record) fresh.push(keys.length);
    keys.push(key);
    texts.push(text);
    held.push(record?.rank);
    placed.push(clip);
  });
  // Not in the smaller form kept when storage is full: the clips it leaves
  // out may come back when even that does not fit.
  if (fresh.length > 0 && !reduced) {
    // The keys of records this save lets go, in the order storage held them.
    const free: string[] = [];
    for (const key of state.records.keys()) if (!used.has(key)) free.push(key);
    for (let f = 0; f < fresh.length && f < free.length; f++) {
      const i = fresh[f];
      used.delete(keys[i]);
      keys[i] = free[f];
      used.add(free[f]);
      reused.add(free[f]);
      // Its rank was the record's that held the key before: not the clip's.
      held[i] = undefined;
      if (usableId(placed[i].id)) clipKey.set(placed[i], free[f]);
    }
  }
  return { keys, wanted: used, texts, ranks: orderRanks(held), reused, keyed };
}

function baseKey(clip: ClipRecord): string {
  let key = clipKey.get(clip);
  if (key === undefined) {
    key = clipKeyPrefix + clip.id;
    clipKey.set(clip, key);
  }
  return key;
}

/** The clip text without a full picture in its metadata (the smaller form kept when storage is full). */
function withoutInlinePicture(text: string): string {
  if (!text.includes('"imageBase64"')) return text;
  const clip = JSON.parse(text) as { metadata?: unknown };
  const metadata = clip?.metadata;
  if (!metadata || typeof metadata !== "object" || !("imageBase64" in metadata)) return text;
  const { imageBase64: _dropped, ...rest } = metadata as Record<string, unknown>;
  return JSON.stringify({ ...clip, metadata: rest });
}

/**
 * Writes the records of `clips` (cut to the history's bound) that differ
 * from what storage holds and removes the records of clips the list no
 * longer holds. When storage is full, the records the list let go make room
 * first; then only the newest 120 clips are kept, without full pictures.
 * Records are written newest first and removed after the writes, so a save
 * cut short leaves every clip it had not reached as it was. With `keepAll`,
 * nothing the list holds is given up for room: false comes back when a
 * record did not fit.
 */
function writeHistory(store: Storage, state: Known, clips: readonly ClipRecord[], keepAll = false): boolean {
  state.saved = null;
  const whole = withinBound(clips);
  const planned = plan(state, whole, false);
  if (apply(store, state, planned)) {
    if (planned.keyed) state.saved = whole;
    return true;
  }
  if (keepAll) return false;
  const reduced = plan(state, cutHistory(clips, fallbackLocalClips), true);
  // Room: the clips past the newest 120 go, and come back when that did not help.
  const evicted: [string, Held][] = [];
  for (const [key, held] of state.records) if (!reduced.wanted.has(key)) evicted.push([key, held]);
  for (const [key] of evicted) {
    store.removeItem(key);
    state.records.delete(key);
  }
  if (apply(store, state, reduced)) return true;
  for (const [key, held] of evicted) {
    if (!state.records.has(key) && put(store, key, recordText(held.rank, held.clip))) state.records.set(key, held);
  }
  state.length = store.length;
  return false;
}

function apply(store: Storage, state: Known, { keys, wanted, texts, ranks, reused }: Plan): boolean {
  const removeGone = (also?: string) => {
    for (const key of state.records.keys()) {
      if (wanted.has(key) && key !== also) continue;
      store.removeItem(key);
      state.records.delete(key);
    }
  };
  let written = true;
  let topText: string | null = null;
  for (let i = 0; i < keys.length; i++) {
    const held = state.records.get(keys[i]);
    if (held && held.rank === ranks[i] && held.clip === texts[i]) continue;
    const text = recordText(ranks[i], texts[i]);
    if (!put(store, keys[i], text)) {
      // Full: what the list let go makes room (the clip the key held
      // before among it), then one more try.
      removeGone(reused.has(keys[i]) ? keys[i] : undefined);
      if (!put(store, keys[i], text)) {
        written = false;
        break;
      }
    }
    state.records.set(keys[i], { rank: ranks[i], clip: texts[i] });
    if (i === 0) topText = text;
  }
  if (written) removeGone();
  state.length = store.length;
  const top = keys.length > 0 ? state.records.get(keys[0]) : undefined;
  if (!top) state.top = null;
  else if (topText !== null) state.top = [keys[0], topText];
  else if (state.top?.[0] !== keys[0]) state.top = [keys[0], recordText(top.rank, top.clip)];
  return written;
}

/** The list cut to the history's bound; the list itself when it is within it. */
function withinBound(clips: readonly ClipRecord[]): readonly ClipRecord[] {
  return clips.length > maxLocalClips ? cutHistory(clips, maxLocalClips) : clips;
}

/**
 * Saves a list that differs from the last one saved whole only by clips let
 * go and at most one new clip at the top, and gives true; gives false, having
 * written nothing, for any other list (or when the write does not fit), which
 * the whole plan then saves. This is the save of a capture, a delete or a
 * cut: the clips the list kept are stored as they are, under their keys and
 * ranks, so only the change is looked at. The result is what the whole plan
 * stores: the new clip takes the key of the one record let go, or its own
 * key when none is, and one more than the rank below it.
 */
function saveChange(store: Storage, state: Known, clips: readonly ClipRecord[]): boolean {
  const saved = state.saved;
  if (!saved) return false;
  const { added, removed, addedOnTop } = listChange(saved, clips);
  if (!addedOnTop || added.length > 1 || (added.length === 1 && removed.length > 1)) return false;
  const keyOf = (clip: ClipRecord) => clipKey.get(clip) ?? "";
  for (const clip of removed) if (!state.records.has(keyOf(clip))) return false;
  let top: [string, string] | null = null;
  if (added.length === 1) {
    const clip = added[0];
    if (!clip || typeof clip !== "object" || Array.isArray(clip) || !usableId(clip.id)) return false;
    const own = baseKey(clip);
    if (state.records.has(own)) return false;
    const below = clips.length > 1 ? state.records.get(keyOf(clips[1])) : undefined;
    if (clips.length > 1 && !below) return false;
    const rank = below ? below.rank + 1 : 1;
    if (below && !(Number.isFinite(rank) && rank > below.rank)) return false;
    const key = removed.length === 1 ? keyOf(removed[0]) : own;
    const text = storedClipJson(clip);
    const record = recordText(rank, text);
    if (!put(store, key, record)) return false;
    state.records.set(key, { rank, clip: text });
    if (key !== own) clipKey.set(clip, key);
    top = [key, record];
  } else {
    for (const clip of removed) {
      const key = keyOf(clip);
      store.removeItem(key);
      state.records.delete(key);
    }
    const first = clips.length > 0 ? keyOf(clips[0]) : null;
    const held = first === null ? undefined : state.records.get(first);
    if (first !== null && held) top = state.top?.[0] === first ? state.top : [first, recordText(held.rank, held.clip)];
  }
  state.top = top;
  state.length = store.length;
  state.saved = clips;
  return true;
}

function put(store: Storage, key: string, text: string): boolean {
  try {
    store.setItem(key, text);
    return true;
  } catch {
    return false;
  }
}

/**
 * Saves the history cut to 250 clips (pinned clips are never cut); image
 * clips go without their full pictures, which the picture store keeps. Only
 * the records that changed since the last save are written. When storage is
 * full, the newest 120 are kept. The list given is never changed, and the
 * save never throws. Like every list of the history, the list given is not
 * changed afterwards either: the next save compares with it.
 */
export function saveLocalClips(clips: readonly ClipRecord[]): void {
  const store = storage();
  if (!store) return;
  try {
    const state = knownRecords(store);
    const whole = withinBound(clips);
    if (!saveChange(store, state, whole)) writeHistory(store, state, whole);
  } catch (error) {
    warn(`the history could not be saved: ${String(error)}`);
    known = null;
  }
}

/** Forgets what this page knows of storage, so the next save reads it again (for tests that change storage directly). */
export function forgetStoredHistory(): void {
  known = null;
}
