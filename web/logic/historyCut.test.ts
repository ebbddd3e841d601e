import { describe, expect, test } from "vitest";
import { cutHistory, maxHistoryClips } from "./historyCut";

interface Entry {
  id: string;
  is_pinned: boolean;
}

/** "p" is a pinned entry, "u" an unpinned one; ids are positions. */
function list(pattern: string): Entry[] {
  return [...pattern].map((c, i) => ({ id: String(i), is_pinned: c === "p" }));
}
const ids = (entries: readonly Entry[]) => entries.map((e) => e.id).join(",");

describe("the history cut", () => {
  test.each([
    // pattern, limit, ids kept
    ["uuu", 5, "0,1,2"],
    ["uuuuu", 3, "0,1,2"],
    ["uuuup", 3, "0,1,4"],
    ["puuuu", 3, "0,1,2"],
    ["upupu", 2, "1,3"],
    ["ppp", 2, "0,1,2"],
    ["uuppu", 3, "0,2,3"],
    ["", 3, ""],
    ["uu", 0, ""],
  ])("%s cut to %i keeps %s", (pattern, limit, kept) => {
    expect(ids(cutHistory(list(pattern), limit))).toBe(kept);
  });

  test("a pinned clip survives 300 newer captures at the default bound", () => {
    let history = cutHistory([{ id: "pinned", is_pinned: true }, ...list("u".repeat(40))]);
    for (let i = 0; i < 300; i++) history = cutHistory([{ id: `new${i}`, is_pinned: false }, ...history]);
    expect(history).toHaveLength(maxHistoryClips);
    expect(history.some((e) => e.id === "pinned")).toBe(true);
    expect(history[0].id).toBe("new299");
  });

  test("the list given is not changed and entries are the same objects", () => {
    const input = list("uupuu");
    const before = ids(input);
    const out = cutHistory(input, 2);
    expect(ids(input)).toBe(before);
    expect(out[0]).toBe(input[0]);
  });

  test("over generated histories: bounded, every pinned kept, order kept, the newest unpinned kept", () => {
    let seed = 12345;
    const random = () => ((seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31);
    for (let round = 0; round < 500; round++) {
      const length = Math.floor(random() * 40);
      const pinRate = random();
      const input = [...Array(length)].map((_, i) => ({ id: String(i), is_pinned: random() < pinRate }));
      const limit = Math.floor(random() * 30);
      const out = cutHistory(input, limit);
      const pinned = input.filter((e) => e.is_pinned);
      expect(out.length).toBe(Math.min(length, Math.max(limit, pinned.length)));
      expect(pinned.every((e) => out.includes(e))).toBe(true);
      const positions = out.map((e) => Number(e.id));
      expect(positions).toEqual([...positions].sort((a, b) => a - b));
      // The unpinned entries kept are the first ones of the input.
      const keptUnpinned = out.filter((e) => !e.is_pinned);
      expect(keptUnpinned).toEqual(input.filter((e) => !e.is_pinned).slice(0, keptUnpinned.length));
    }
  });
});
