import { describe, expect, test } from "vitest";
import { languageGuesses } from "./codeLanguage.cases";
import {
  getCodeLanguageInfo,
  guessCodeLanguage,
  languageAliases,
  languageStyles,
  normalizeLanguageHint,
  resolveCodeLanguage,
} from "./codeLanguage";


describe("code-language guessing", () => {
  test.each(languageGuesses)("%s for %j", (want, text) => {
    expect(guessCodeLanguage(text)).toBe(want);
  });
});

describe("hints", () => {
  // [hint, normalised id]
  const hints: ReadonlyArray<[string | null | undefined, string]> = [
    [undefined, "code"], [null, "code"], ["", "code"], ["   ", "code"],
    ["py", "python"], [".TS", "typescript"], [" C# ", "csharp"], ["c++", "cpp"], ["Golang", "go"],
    ["text", "code"], ["txt", "code"], ["plaintext", "code"], ["lua", "lua"], ["elixir", "elixir"],
    ["a".repeat(20), "a".repeat(20)], ["a".repeat(21), "code"], ["objective c", "code"], ["a.b", "code"],
    ["..ts", "code"], ["json5", "json"], ["python", "python"],
  ];
  test.each(hints)("normalizeLanguageHint(%j) is %s", (hint, want) => {
    expect(normalizeLanguageHint(hint)).toBe(want);
  });

  test("a usable hint wins over the content", () => {
    expect(resolveCodeLanguage("SELECT 1", "py")).toBe("python");
    expect(resolveCodeLanguage("SELECT 1", "txt")).toBe("sql");
    expect(resolveCodeLanguage("SELECT 1", "a".repeat(18))).toBe("a".repeat(18));
    expect(resolveCodeLanguage("SELECT 1", "a".repeat(21))).toBe("sql");
  });
});

describe("badge records", () => {
  const codeColours = { ...languageStyles.code };

  test.each([
    ["", undefined, { id: "code", ...languageStyles.code }],
    ["x", "py", { id: "python", ...languageStyles.python }],
    ["x", "c#", { id: "csharp", ...languageStyles.csharp, label: "C#" }],
    ["x", "lua", { ...codeColours, id: "lua", label: "LUA" }],
    ["x", "elixir", { ...codeColours, id: "elixir", label: "Elixir" }],
    ["x", "c-sharp+", { ...codeColours, id: "c-sharp+", label: "C-sharp+" }],
    ["x", "a".repeat(16), { ...codeColours, id: "a".repeat(16), label: "A" + "a".repeat(15) }],
    ["SELECT 1", "b".repeat(17), { id: "code", ...languageStyles.code, label: "Code" }],
    ["SELECT 1", "b".repeat(20), { id: "code", ...languageStyles.code }],
  ] as const)("getCodeLanguageInfo(%j, %j)", (text, hint, want) => {
    expect(getCodeLanguageInfo(text, hint)).toEqual(want);
  });

  test("the style table has 28 rows written as the badge uses them", () => {
    expect(Object.keys(languageStyles)).toHaveLength(28);
    expect(languageStyles.json).toEqual({
      label: "JSON", color: "#d97706", bgLight: "rgba(245, 158, 11, 0.12)", bgDark: "rgba(245, 158, 11, 0.16)",
      borderLight: "rgba(217, 119, 6, 0.30)", borderDark: "rgba(251, 191, 36, 0.32)", textLight: "#b45309", textDark: "#fbbf24",
    });
    expect(languageStyles.code.borderLight).toBe("rgba(79, 70, 229, 0.28)");
    expect(languageStyles.typescript.bgDark).toBe("rgba(49, 120, 198, 0.20)");
    for (const style of Object.values(languageStyles)) {
      for (const colour of [style.bgLight, style.bgDark, style.borderLight, style.borderDark]) {
        expect(colour).toMatch(/^rgba\(\d{1,3}, \d{1,3}, \d{1,3}, \d\.\d\d\)$/);
      }
      for (const colour of [style.color, style.textLight, style.textDark]) expect(colour).toMatch(/^#[0-9a-f]{6}$/);
    }
  });

  test("48 aliases, each naming a styled language", () => {
    expect(Object.keys(languageAliases)).toHaveLength(48);
    for (const target of Object.values(languageAliases)) expect(Object.keys(languageStyles)).toContain(target);
    expect(languageAliases["terminal"]).toBe("bash");
    expect(languageAliases["sqlite"]).toBe("sql");
  });

  test("every styled language is reachable from the guesser or its own hint", () => {
    for (const id of Object.keys(languageStyles)) expect(getCodeLanguageInfo("", id).id).toBe(id);
  });
});
