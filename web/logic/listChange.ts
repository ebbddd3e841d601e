// What changed between two versions of a list whose entries are never
// changed in place (a change makes a new entry): the entries that came and
// the entries that went, by identity. The usual change, a new entry at the
// top with the oldest or an older copy let go, is found in one walk that
// makes no set of the whole list, so its cost is the walk alone.

export interface ListChange<T> {
  /** Entries of the new list that the old one did not hold, in the new list's order. */
  added: T[];
  /** Entries of the old list that the new one does not hold, in the old list's order. */
  removed: T[];
  /** The new list is `added` followed by the old list's other entries in their old order. */
  addedOnTop: boolean;
}

/** The change from `before` to `after`, comparing entries by identity. */
export function listChange<T>(before: readonly T[], after: readonly T[]): ListChange<T> {
  return onTop(before, after, 0) ?? onTop(before, after, 1) ?? anyChange(before, after);
}

/** The change when `after` is its first `top` entries (none of them in `before`) and then a part of `before` in order; else null. */
function onTop<T>(before: readonly T[], after: readonly T[], top: number): ListChange<T> | null {
  if (after.length < top) return null;
  const removed: T[] = [];
  let j = 0;
  for (let i = top; i < after.length; i++) {
    const entry = after[i];
    while (j < before.length && before[j] !== entry) removed.push(before[j++]);
    if (j === before.length) return null;
    j++;
  }
  while (j < before.length) removed.push(before[j++]);
  const added: T[] = [];
  for (let i = 0; i < top; i++) {
    // An entry moved to the top is no new one: the walk took it for a removal.
    if (removed.includes(after[i])) return null;
    added.push(after[i]);
  }
  return { added, removed, addedOnTop: true };
}

function anyChange<T>(before: readonly T[], after: readonly T[]): ListChange<T> {
  const held = new Set(before);
  const kept = new Set(after);
  const added: T[] = [];
  const removed: T[] = [];
  for (const entry of after) if (!held.has(entry)) added.push(entry);
  for (const entry of before) if (!kept.has(entry)) removed.push(entry);
  return { added, removed, addedOnTop: false };
}
