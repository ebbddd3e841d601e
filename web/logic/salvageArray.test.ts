import { describe, expect, test } from "vitest";
import { salvageArray } from "./salvageArray";

describe("what reads of a damaged JSON array", () => {
  test.each([
    ['[{"a":1},{"b":2}]', [{ a: 1 }, { b: 2 }]],
    ['  [{"a":"x]}\\"y"},{"b":[1,{"c":2}]},{"cut', [{ a: 'x]}"y' }, { b: [1, { c: 2 }] }]],
    ['[{"a":"\\u12"},3,{"b":2}', [3, { b: 2 }]],
    ["[1,,2]", [1, 2]],
    ["[]", []],
    ['{"a":1}', null],
    ["", null],
  ] as Array<[string, unknown[] | null]>)("%j", (text, entries) => {
    expect(salvageArray(text)).toEqual(entries);
  });
});
