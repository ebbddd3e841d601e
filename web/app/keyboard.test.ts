import { describe, expect, it } from "vitest";
import { pickerKeyAction } from "./keyboard";
import type { PickerKeyAction, PickerKeyState } from "./keyboard";

const state: PickerKeyState = { index: 3, listLength: 20, hasSelection: true, search: "", pageSize: () => 6 };
const none = { ctrlKey: false, metaKey: false, shiftKey: false, altKey: false };

describe("the picker's key table", () => {
  it.each<[string, Partial<typeof none>, Partial<PickerKeyState>, PickerKeyAction | null]>([
    ["ArrowDown", {}, {}, { type: "select", index: 4 }],
    ["k", { ctrlKey: true }, {}, { type: "select", index: 2 }],
    ["PageDown", {}, {}, { type: "select", index: 9 }],
    ["PageDown", {}, { index: 17 }, { type: "select", index: 19 }],
    ["PageUp", {}, {}, { type: "select", index: 0 }],
    ["PageUp", {}, { index: 10, pageSize: () => 0 }, { type: "select", index: 9 }],
    ["PageDown", {}, { listLength: 0, index: 0 }, { type: "select", index: 0 }],
    ["Home", { ctrlKey: true }, {}, { type: "select", index: 0 }],
    ["End", { ctrlKey: true }, {}, { type: "select", index: 19 }],
    ["Home", {}, {}, null],
    ["End", {}, {}, null],
    ["Tab", {}, {}, { type: "nextFilter" }],
    ["Tab", { shiftKey: true }, {}, { type: "previousFilter" }],
    ["Tab", { ctrlKey: true }, {}, null],
    ["Delete", {}, {}, { type: "delete" }],
    ["Delete", {}, { search: "abc" }, null],
    ["Delete", {}, { hasSelection: false }, null],
    ["Delete", { shiftKey: true }, {}, null],
    ["p", { ctrlKey: true }, {}, { type: "togglePin" }],
    ["P", { ctrlKey: true }, {}, { type: "togglePin" }],
    ["p", { ctrlKey: true }, { hasSelection: false }, null],
    ["p", {}, {}, null],
    ["t", { altKey: true }, {}, { type: "moreTransforms" }],
    ["Enter", { shiftKey: true }, {}, { type: "copy", keepOpen: true }],
    ["Escape", {}, { search: "x" }, { type: "clearSearch" }],
    ["Escape", {}, {}, { type: "hide" }],
  ])("%s %j in %j", (key, modifiers, changes, want) => {
    expect(pickerKeyAction({ key, ...none, ...modifiers }, { ...state, ...changes })).toEqual(want);
  });
});
