import { describe, expect, it } from "vitest";
import { relativeTime, snipTitle, sourceLabel, visibleClips } from "./clipView";
import { clip } from "./testing/fakeShell";

describe("relativeTime", () => {
  const now = Date.parse("2026-01-10T12:00:00.000Z");
  it.each([
    [undefined, "now"],
    ["", "now"],
    ["not a date", "now"],
    ["2026-01-10T11:59:01.000Z", "just now"],
    ["2026-01-10T12:05:00.000Z", "just now"],
    ["2026-01-10T11:59:00.000Z", "1m"],
    ["2026-01-10T11:00:01.000Z", "59m"],
    ["2026-01-10T11:00:00.000Z", "1h"],
    ["2026-01-09T12:00:01.000Z", "23h"],
    ["2026-01-09T12:00:00.000Z", "1d"],
    [String(now - 3 * 86_400_000), "3d"],
  ])("%s → %s", (value, expected) => {
    expect(relativeTime(value, now)).toBe(expected);
  });
});

describe("sourceLabel", () => {
  it.each([
    ["", null],
    ["app:Visual Studio Code", { text: "Visual Studio Code", isApp: true }],
    ["APP:Slack", { text: "Slack", isApp: true }],
    ["terminal: zsh ", { text: "Terminal (zsh)", isApp: true }],
    ["terminal:", { text: "Terminal", isApp: true }],
    ["desktop:linux", { text: "Linux Desktop", isApp: true }],
    ["desktop:MacOS", { text: "macOS Desktop", isApp: true }],
    ["desktop:preview", { text: "preview Desktop", isApp: true }],
    ["github.com", { text: "github.com", isApp: false }],
  ])("%s", (tag, expected) => {
    expect(sourceLabel(tag)).toEqual(expected);
  });
});

describe("snipTitle", () => {
  it.each([
    ["<div>  Pricing card ", "Pricing card"],
    ["<my-Card2> Hero", "Hero"],
    ["<>x", "<>x"],
    ["<button>", "UI Component Snip"],
    [" <div> late tag", "<div> late tag"],
  ])("%s → %s", (content, expected) => {
    expect(snipTitle(content)).toBe(expected);
  });
});

describe("visibleClips", () => {
  const collections = new Map([["c1", { id: "c1", name: "Work Notes" }]]);
  const list = [
    clip({ content: "in collection", collection_id: "c1" }),
    clip({ content: "elsewhere" }),
    clip({ content: "secret", is_secret: true, collection_id: null }),
  ];
  it("limits to the active collection except on the secret filter, and searches collection names", () => {
    const base = { search: "", activeCollectionId: "c1", collections };
    expect(visibleClips(list, { ...base, filter: "all" }).map((c) => c.content)).toEqual(["in collection"]);
    expect(visibleClips(list, { ...base, filter: "secret" }).map((c) => c.content)).toEqual(["secret"]);
    expect(
      visibleClips(list, { filter: "all", search: "work notes", activeCollectionId: null, collections }).map((c) => c.content),
    ).toEqual(["in collection"]);
  });
});
