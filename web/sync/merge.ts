// How server answers and realtime rows change the clip list. Each merge is a
// function of the list it is given, so overlapping merges converge: the first
// to arrive replaces a local entry, later ones find nothing to replace or
// replace it with the same server row.

import { cutHistory } from "../logic/historyCut";
import { sortClips } from "./sortClips";
import { isLocalClip } from "./syncItems";
import type { ClipRecord } from "./types";

/** A clip the user moved to the trash a moment ago. */
export type IsSuppressed = (id: string, contentHash?: string | null) => boolean;

/** Replaces the content of every secret row that arrives over the realtime feed. */
export const secretMask = "••••••••••••";

/** After a batch upload: suppressed clips go, and each uploaded local clip becomes its server row. */
export function mergeUploadAnswer(list: readonly ClipRecord[], answer: readonly ClipRecord[], suppressed: IsSuppressed): ClipRecord[] {
  const byHash = new Map<string, ClipRecord>();
  for (const clip of answer) byHash.set(clip.content_hash, clip);
  return list
    .filter((clip) => !suppressed(clip.id, clip.content_hash))
    .map((clip) => (isLocalClip(clip) && byHash.has(clip.content_hash) ? byHash.get(clip.content_hash)! : clip));
}

export interface FullSyncMerge {
  list: ClipRecord[];
  /** Clips the server returned, before the cut. */
  serverCount: number;
}

/**
 * After a full sync: the local clips the server does not hold yet, in list
 * order, then the server's clips in the server's order, cut to the history's
 * bound. Server clips the server no longer returned leave the list.
 */
export function mergeFullSync(shown: readonly ClipRecord[], server: readonly ClipRecord[], suppressed: IsSuppressed): FullSyncMerge {
  const serverPart = server.filter((clip) => !suppressed(clip.id, clip.content_hash));
  const serverHashes = new Set(serverPart.map((clip) => clip.content_hash));
  const localPart = shown.filter(
    (clip) => isLocalClip(clip) && !serverHashes.has(clip.content_hash) && !suppressed(clip.id, clip.content_hash),
  );
  return { list: cutHistory([...localPart, ...serverPart]), serverCount: serverPart.length };
}

export interface RealtimeChange {
  eventType: "INSERT" | "UPDATE" | "DELETE" | string;
  new?: Record<string, unknown>;
  old?: Record<string, unknown>;
}

function masked(row: ClipRecord): ClipRecord {
  return row.is_secret ? { ...row, content: secretMask } : row;
}

/**
 * The list after one realtime change, or null when the change leaves it as
 * it is. `row` is the change's row already read as a clip (null when it is
 * not one).
 */
export function mergeRealtimeChange(
  list: readonly ClipRecord[],
  eventType: string,
  row: ClipRecord | null,
  oldId: string | null,
  suppressed: IsSuppressed,
): ClipRecord[] | null {
  if (eventType === "DELETE") {
    if (!oldId || !list.some((clip) => clip.id === oldId)) return null;
    return list.filter((clip) => clip.id !== oldId);
  }
  if (!row) return null;
  if (eventType === "INSERT") {
    if (row.deleted_at || suppressed(row.id, row.content_hash)) return null;
    const entry = masked(row);
    let replaced = false;
    const next = list.map((clip) => {
      if (clip.id !== row.id && (!row.content_hash || clip.content_hash !== row.content_hash)) return clip;
      replaced = true;
      return entry;
    });
    // Several entries may have matched; one row stays.
    const unique = replaced ? next.filter((clip, index) => clip !== entry || next.indexOf(entry) === index) : [entry, ...next];
    return cutHistory(sortClips(unique));
  }
  if (eventType === "UPDATE") {
    if (row.deleted_at) {
      if (!list.some((clip) => clip.id === row.id)) return null;
      return list.filter((clip) => clip.id !== row.id);
    }
    if (suppressed(row.id, row.content_hash)) return null;
    const entry = masked(row);
    const found = list.some((clip) => clip.id === row.id);
    const next = found ? list.map((clip) => (clip.id === row.id ? entry : clip)) : [entry, ...list];
    return cutHistory(sortClips(next));
  }
  return null;
}
