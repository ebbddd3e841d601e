// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { applyTheme, resolveTheme } from "./theme";

afterEach(() => vi.unstubAllGlobals());

describe("resolveTheme", () => {
  it.each([
    ["light", true, "light"],
    ["dark", false, "dark"],
    ["system", true, "dark"],
    ["system", false, "light"],
    ["anything", true, "dark"],
  ])("%s with a dark desktop %s → %s", (theme, dark, expected) => {
    vi.stubGlobal("matchMedia", (query: string) => ({ matches: dark && query === "(prefers-color-scheme: dark)" }));
    expect(resolveTheme(theme)).toBe(expected);
    expect(applyTheme(theme)).toBe(expected);
    expect(document.documentElement.getAttribute("data-theme")).toBe(expected);
  });
});
