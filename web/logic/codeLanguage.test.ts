import fc from "fast-check";
import { describe, expect, test } from "vitest";
import { languageGuesses } from "./codeLanguage.cases";
import {
  getCodeLanguageInfo,
  guessCodeLanguage,
  hasCssRule,
  hasCInclude,
  hasGoMethod,
  hasGraphqlOperation,
  hasMarkdownLink,
  hasPythonDef,
  hasRubyBlock,
  lineStartPatterns,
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

describe("the CSS rule test", () => {
  // The rule as one pattern: the answers to keep, on texts short enough for it.
  const cssRulePattern = /(?:^|\n)\s*[.#]?[a-zA-Z0-9_-]+\s*\{[^}]*:\s*[^;]+;/m;
  const piece = fc.constantFrom(" ", "\n", "\r", "\t", "\u00a0", "\u2028", "a", "b-", "_", ".", "#", "{", "}", ":", ";", "x:", "@");

  test("answers as the pattern does", () => {
    fc.assert(
      fc.property(fc.array(piece, { maxLength: 24 }).map((p) => p.join("")), (text) => {
        expect(hasCssRule(text)).toBe(cssRulePattern.test(text));
      }),
      { numRuns: 20_000 },
    );
    for (const text of ["a { color: red; }", ".card{\n  padding: 4px;\n}", "  #main {x:y;", "x a{b:c;", "a{b:;}", "a{b:;c:d;"]) {
      expect(hasCssRule(text)).toBe(cssRulePattern.test(text));
    }
  });

  test("the Markdown link test answers as its pattern does", () => {
    const linkPattern = /\[[^\]]+\]\(https?:\/\//;
    const part = fc.constantFrom("[", "]", "(", "a", "](http://", "](https://", "](ftp://", "\n");
    fc.assert(
      fc.property(fc.array(part, { maxLength: 16 }).map((p) => p.join("")), (text) => {
        expect(hasMarkdownLink(text)).toBe(linkPattern.test(text));
      }),
      { numRuns: 20_000 },
    );
  });

  test("the Go tests answer as their pattern does", () => {
    const goPattern = /\bfunc\s+(?:\([^)]+\)\s*)?\w+\s*\(|\w+\s*:=\s*/;
    const split = /\bfunc\s+\w+\s*\(|\w\s*:=/;
    const part = fc.constantFrom("func", " ", "(", ")", "a", "r *T", ":=", "-", "\n", "funcx");
    fc.assert(
      fc.property(fc.array(part, { maxLength: 16 }).map((p) => p.join("")), (text) => {
        expect(split.test(text) || hasGoMethod(text)).toBe(goPattern.test(text));
      }),
      { numRuns: 20_000 },
    );
  });

  test("the line-start tests answer as their forms with white space across lines do", () => {
    const part = fc.constantFrom(
      " ", "\n", "\r", "\t", "\u2028", "\u00a0", "x", "FROM a", "RUN ", "SELECT", "<?php", "query a {", "fn a(", "package a",
      "def a(", "):", "from a import ", "elif a:", "#include <a>", "using System;", "public class a {", "import SwiftUI", "fun a(",
      "def a", "end", "import a from 'x'", "export const", "curl ", "@media", "[a]", "a = 1",
    );
    const horizontal = "[^\\S\\n\\r\\u2028\\u2029]*";
    for (const [name, pattern] of Object.entries(lineStartPatterns)) {
      expect(pattern.source, name).toContain(horizontal);
      const wide = new RegExp(pattern.source.split(horizontal).join("\\s*"), pattern.flags);
      fc.assert(
        fc.property(fc.array(part, { maxLength: 10 }).map((p) => p.join("")), (text) => {
          expect(pattern.test(text), `${name} on ${JSON.stringify(text)}`).toBe(wide.test(text));
        }),
        { numRuns: 3_000 },
      );
    }
  });

  test("the Python, Ruby, GraphQL and include tests answer as their patterns do", () => {
    const pythonDef = /(?:^|\n)\s*(?:async\s+)?def\s+\w+\s*\([^)]*\)\s*(?:->\s*[^:]+)?:\s*/m;
    const rubyBlock = /(?:^|\n)\s*def\s+\w+[\s\S]*\n\s*end\b/m;
    const include = /(?:^|\n)\s*#include\s*[<"][^>"]+[>"]/m;
    const graphql = /^\s*(?:query|mutation|subscription|fragment)\s+\w*\s*(?:\([^)]*\))?\s*\{/m;
    const part = fc.constantFrom("def a", "async ", "(", ")", ":", "->", " ", "\n", "\r", "end", "endx", "x", "\t", "query", "{", "fragment a", "#include", "<", ">", '"');
    fc.assert(
      fc.property(fc.array(part, { maxLength: 14 }).map((p) => p.join("")), (text) => {
        expect(hasPythonDef(text)).toBe(pythonDef.test(text));
        expect(hasRubyBlock(text)).toBe(rubyBlock.test(text));
        expect(hasGraphqlOperation(text)).toBe(graphql.test(text));
        expect(hasCInclude(text)).toBe(include.test(text));
      }),
      { numRuns: 30_000 },
    );
  });

  test("takes linear time on colons without semicolons", () => {
    // As one pattern, 8.4 KB of this took seconds and 20 KB of "a {b: c\n" minutes.
    for (const text of ["theme {\n  color: red\n".repeat(2_000), "a {b: c\n".repeat(5_000)]) {
      const start = performance.now();
      expect(guessCodeLanguage(text)).not.toBe("css");
      expect(performance.now() - start).toBeLessThan(250);
    }
  });
});
