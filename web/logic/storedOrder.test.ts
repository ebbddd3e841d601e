import fc from "fast-check";
import { describe, expect, test } from "vitest";
import { orderRanks } from "./storedOrder";

/** Length of the longest strictly decreasing run of defined ranks (the plain quadratic way). */
function longestInOrder(held: readonly (number | undefined)[]): number {
  const best = held.map(() => 0);
  held.forEach((rank, i) => {
    if (rank === undefined) return;
    best[i] = 1;
    for (let j = 0; j < i; j++) if (held[j] !== undefined && held[j]! > rank) best[i] = Math.max(best[i], best[j] + 1);
  });
  return Math.max(0, ...best);
}

const decreasing = (ranks: readonly number[]) => ranks.every((rank, i) => Number.isFinite(rank) && (i === 0 || rank < ranks[i - 1]));

describe("the ranks of a stored list", () => {
  test.each([
    // held ranks, ranks given
    [[], []],
    [[undefined, undefined, undefined], [3, 2, 1]],
    [[undefined, 5, 4, 3], [6, 5, 4, 3]],
    [[5, 4, undefined], [5, 4, 3]],
    [[5, undefined, 4], [5, 4.5, 4]],
    [[9, undefined, undefined, 1], [9, 6, 4, 1]],
    [[3, 5, 4], [6, 5, 4]],
    [[5, 3, 4, 2], [5, 4.5, 4, 2]],
    [[4, 4, 3], [5, 4, 3]],
  ] as Array<[(number | undefined)[], number[]]>)("%j gives %j", (held, ranks) => {
    expect(orderRanks(held)).toEqual(ranks);
  });

  test("keeps a longest run of held ranks that is in order, and gives strictly decreasing ranks", () => {
    const held = fc.array(fc.option(fc.integer({ min: -20, max: 20 }), { nil: undefined }), { maxLength: 40 });
    fc.assert(
      fc.property(held, (held) => {
        const ranks = orderRanks(held);
        expect(ranks).toHaveLength(held.length);
        expect(decreasing(ranks)).toBe(true);
        const kept = ranks.filter((rank, i) => rank === held[i]).length;
        // Either the longest run in order keeps its ranks, or there was no room and all are new.
        if (kept !== longestInOrder(held)) expect(ranks).toEqual(held.map((_, i) => held.length - i));
      }),
    );
  });

  test("gives new ranks to all once repeated moves into one place leave no room", () => {
    let ranks = [2, 1];
    for (let i = 0; i < 80; i++) ranks = orderRanks([ranks[0], undefined, ...ranks.slice(1)]);
    expect(decreasing(ranks)).toBe(true);
    expect(ranks).toHaveLength(82);
  });
});
