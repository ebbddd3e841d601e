// The clip history as local storage holds it, read and written the way the
// page keeps it (one record per clip, read back by rank, highest first),
// without the page's own code: tests check the page's saves against it.

import type { ClipRecord } from "../../sync/types";

export const clipKeyPrefix = "quillane_desktop_clip_v2:";

export interface StoredRecord {
  key: string;
  rank: number;
  clip: ClipRecord;
}

/** Every clip record in storage, highest rank first. */
export function storedRecords(storage: Storage = localStorage): StoredRecord[] {
  const records: StoredRecord[] = [];
  for (let i = 0; i < storage.length; i++) {
    const key = storage.key(i)!;
    if (!key.startsWith(clipKeyPrefix)) continue;
    const { rank, clip } = JSON.parse(storage.getItem(key)!) as { rank: number; clip: ClipRecord };
    records.push({ key, rank, clip });
  }
  return records.sort((a, b) => b.rank - a.rank);
}

/** The stored clips, in the history's order. */
export function storedHistory(storage: Storage = localStorage): ClipRecord[] {
  return storedRecords(storage).map((record) => record.clip);
}

/** Writes a history the way the page stores it: the first clip takes the highest rank. */
export function seedHistory(clips: readonly ClipRecord[], storage: Storage = localStorage): void {
  clips.forEach((clip, index) => {
    storage.setItem(clipKeyPrefix + clip.id, JSON.stringify({ rank: clips.length - index, clip }));
  });
}
