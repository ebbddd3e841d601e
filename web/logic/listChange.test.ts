import { describe, expect, it } from "vitest";
import fc from "fast-check";
import { listChange } from "./listChange";

const [a, b, c, d, e] = ["a", "b", "c", "d", "e"].map((name) => ({ name }));
const names = (entries: readonly { name: string }[]) => entries.map((entry) => entry.name).join("");

describe("listChange", () => {
  it.each([
    ["nothing changed", [a, b, c], [a, b, c], "", "", true],
    ["a capture on a full list", [a, b, c], [d, a, b], "d", "c", true],
    ["a copy again of an older entry", [a, b, c], [d, a, c], "d", "b", true],
    ["a copy again of the newest", [a, b, c], [d, b, c], "d", "a", true],
    ["a delete", [a, b, c], [a, c], "", "b", true],
    ["the top deleted", [a, b, c], [b, c], "", "a", true],
    ["into an empty list", [], [a], "a", "", true],
    ["everything let go", [a, b], [], "", "ab", true],
    ["two new on top", [a, b], [d, e, a, b], "de", "", false],
    ["an entry moved to the top", [a, b, c], [c, a, b], "", "", false],
    ["an entry replaced in place", [a, b, c], [a, d, c], "d", "b", false],
    ["a reordering", [a, b, c], [c, b, a], "", "", false],
  ])("%s", (_, before, after, added, removed, onTop) => {
    const change = listChange(before, after);
    expect([names(change.added), names(change.removed), change.addedOnTop]).toEqual([added, removed, onTop]);
  });

  it("finds what a set of each list finds, and on top only what stands there", () => {
    const pool = Array.from({ length: 12 }, (_, i) => ({ name: String(i) }));
    const list = fc.uniqueArray(fc.integer({ min: 0, max: pool.length - 1 }), { maxLength: pool.length }).map((ids) => ids.map((i) => pool[i]));
    fc.assert(
      fc.property(list, list, (before, after) => {
        const change = listChange(before, after);
        expect(new Set(change.added)).toEqual(new Set(after.filter((entry) => !before.includes(entry))));
        expect(new Set(change.removed)).toEqual(new Set(before.filter((entry) => !after.includes(entry))));
        if (change.addedOnTop) expect(after).toEqual([...change.added, ...before.filter((entry) => !change.removed.includes(entry))]);
      }),
      { numRuns: 500 },
    );
  });
});
