// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { iconDocument, iconShapes } from "./icons";
import type { IconName } from "./icons";

describe("the icon shapes", () => {
  // The shapes are markup in strings, which no compiler checks: a broken one
  // would draw nothing at all.
  it.each(Object.keys(iconShapes) as IconName[])("%s is a well-formed SVG document that draws something", (name) => {
    const parsed = new DOMParser().parseFromString(iconDocument(name), "image/svg+xml");
    expect(parsed.getElementsByTagName("parsererror")).toHaveLength(0);
    const root = parsed.documentElement;
    expect(root.getAttribute("viewBox")).toBe("0 0 24 24");
    expect(root.querySelectorAll("path, circle, rect").length).toBeGreaterThan(0);
  });

  it("every shape has its rule in the document's icon style sheet, for an icon element and for one drawing it before its contents", () => {
    const rules = document.getElementById("icon-shapes")?.textContent ?? "";
    for (const name of Object.keys(iconShapes)) expect(rules).toContain(`.icon-${name},.glyph-${name}::before{`);
  });
});
