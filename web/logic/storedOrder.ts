// The order of a list kept as separate stored records: each record carries a
// rank, and the list reads back by rank, highest first. When the list changes,
// as many records as possible keep the rank they already have, so a new entry
// at the top, a change in place or a removal rewrites only the records it
// touches, and a move rewrites only the records that moved.

/**
 * Ranks for a list, highest first, strictly decreasing. `held[i]` is the rank
 * entry i already has in storage (undefined when it has none). The longest
 * run of held ranks that is already in order keeps its ranks; the other
 * entries take ranks between their kept neighbours: one more than the entry
 * below at the top, one less than the entry above at the bottom, spread evenly
 * in between. When no room is left between two neighbours, every entry takes
 * a new rank (the list's length down to 1).
 */
export function orderRanks(held: readonly (number | undefined)[]): number[] {
  const n = held.length;
  const kept = keptInOrder(held);
  const ranks = new Array<number>(n);
  let above = -1; // index of the last kept entry above the run
  for (let i = 0; i <= n; i++) {
    if (i < n && !kept[i]) continue;
    const run = i - above - 1;
    if (run > 0 && !fillRun(ranks, above, run, above >= 0 ? ranks[above] : undefined, i < n ? held[i]! : undefined)) {
      return held.map((_, index) => n - index);
    }
    if (i < n) ranks[i] = held[i]!;
    above = i;
  }
  return ranks;
}

/** Gives the `run` entries after `above` ranks between `high` and `low` (either may be missing); false when they do not fit. */
function fillRun(ranks: number[], above: number, run: number, high: number | undefined, low: number | undefined): boolean {
  for (let p = 0; p < run; p++) {
    let rank: number;
    if (high === undefined && low === undefined) rank = run - p;
    else if (high === undefined) rank = low! + (run - p);
    else if (low === undefined) rank = high - (p + 1);
    else {
      const step = (high - low) / (run + 1);
      rank = Number.isInteger(high) && Number.isInteger(low) && step >= 1 ? high - Math.round((p + 1) * step) : high - (p + 1) * step;
    }
    const previous = p === 0 ? high : ranks[above + p];
    if (!Number.isFinite(rank) || (previous !== undefined && !(rank < previous)) || (low !== undefined && !(rank > low))) return false;
    ranks[above + 1 + p] = rank;
  }
  return true;
}

/** Marks the entries of a longest strictly decreasing run of finite held ranks. */
function keptInOrder(held: readonly (number | undefined)[]): boolean[] {
  const kept = new Array<boolean>(held.length).fill(false);
  // tails[k]: index of the entry ending the best run of length k+1 found so
  // far, the one with the highest last rank.
  const tails: number[] = [];
  const before = new Array<number>(held.length).fill(-1);
  held.forEach((rank, i) => {
    if (rank === undefined || !Number.isFinite(rank)) return;
    let lo = 0;
    let hi = tails.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (held[tails[mid]]! > rank) lo = mid + 1;
      else hi = mid;
    }
    before[i] = lo > 0 ? tails[lo - 1] : -1;
    tails[lo] = i;
  });
  for (let i = tails.length ? tails[tails.length - 1] : -1; i >= 0; i = before[i]) kept[i] = true;
  return kept;
}
