import { describe, expect, test } from "vitest";
import {
  getCodeLanguageInfo,
  guessCodeLanguage,
  languageAliases,
  languageStyles,
  normalizeLanguageHint,
  resolveCodeLanguage,
} from "./codeLanguage";

// [expected id, text]
const guesses: ReadonlyArray<[string, string]> = [
  ["code", ""],
  ["code", " \n\t "],
  ["json", "[]"],
  ["json", "{}"],
  ["json", ' {"a": [1, 2]} '],
  ["code", '{"a":1]'],
  ["diff", "diff --git a/x b/x\nindex 1..2"],
  ["diff", "intro\n--- a/file.txt\n+++ b/file.txt"],
  ["diff", "@@ -1,3 +1,4 @@\n-old\n+new"],
  ["dockerfile", "FROM node:20-alpine\nWORKDIR /app\nRUN npm ci"],
  ["bash", "FROM node:20\nnpm install"],
  ["code", "from node:20\nrun thing"],
  ["sql", "SELECT id FROM users WHERE id = 1;"],
  ["sql", "-- fetch\n  insert into t values (1)"],
  ["sql", "Select all the items you need"],
  ["sql", "first line\nupdate users set name = 'x'"],
  ["sql", "WITH recent AS (SELECT 1) SELECT * FROM recent"],
  ["sql", "FROM x\nselect 1"],
  ["php", "<?php echo 'hi';"],
  ["php", "return $this->name;"],
  ["graphql", "query GetUser($id: ID!) {\n  user(id: $id) { name }\n}"],
  ["graphql", "mutation {\n  logout\n}"],
  ["xml", '<?xml version="1.0"?>\n<root/>'],
  ["html", '<div class="x">hi</div>'],
  ["html", "<!doctype html>\n<html></html>"],
  ["code", 'Some prose first\n<div class="x">hi</div>'],
  ["code", "<divider>"],
  ["rust", "pub async fn handler(req: Request) -> Response {"],
  ["rust", "let mut count = 0;"],
  ["rust", "#[derive(Debug)]\nstruct A;"],
  ["rust", "use std::collections::HashMap;"],
  ["go", "package main\n\nimport \"fmt\""],
  ["go", "func (s *Server) Start() error {"],
  ["go", 'fmt.Println("hi")'],
  ["go", "if (n := len(a)) > 10:\n    print(n)"],
  ["python", "def greet(name: str) -> str:\n    return name"],
  ["python", "from os.path import join"],
  ["python", "if a:\n  x()\nelif b:\n  y()"],
  ["python", "if __name__ == '__main__':\n    main()"],
  ["c", "#include <stdio.h>"],
  ["cpp", "#include <vector>\nstd::vector<int> v;"],
  ["cpp", "auto s = std::string(\"x\");"],
  ["c", '#include "local.h"\nint main(void) { return 0; }'],
  ["csharp", "using System.Collections.Generic;\nclass A {}"],
  ["csharp", 'Console.WriteLine("hi");'],
  ["csharp", "public async Task<int> RunAsync()"],
  ["java", "public static void main(String[] args) {"],
  ["java", 'System.out.println("hi");'],
  ["java", "public class Greeter extends Base {"],
  ["swift", "import SwiftUI\nstruct ContentView: View {}"],
  ["swift", "guard let x = y else { return }"],
  ["kotlin", "data class User(val id: Int)"],
  ["kotlin", 'fun main() {\n  println("hi")\n}'],
  ["ruby", "def greet\n  puts 'hi'\nend"],
  ["ruby", "attr_reader :name"],
  ["ruby", "items.each do |item|\n  puts item\nend"],
  ["typescript", "export interface User { id: string }"],
  ["jsx", "const el = <App />"],
  ["tsx", "export const A = (p: { n: number }) => <Box className=\"x\" />"],
  ["javascript", "const x = 1;\nconsole.log(x);"],
  ["javascript", "items.map((x) => {\n  return x * 2;\n})"],
  ["javascript", "import React from 'react'"],
  ["javascript", "module.exports = {}"],
  ["code", 'const x: string = "a"'],
  ["bash", "npm install"],
  ["bash", "#!/bin/bash\necho hi"],
  ["bash", "export API_URL=https://example.com"],
  ["bash", "quillane login"],
  ["css", ".card {\n  color: red;\n}"],
  ["css", "@media (max-width: 600px) { a { b: c } }"],
  ["css", ":root { --x: 1 }"],
  ["toml", '[package]\nname = "demo"\nversion = "0.1.0"'],
  ["code", "[package]\nname = demo"],
  ["yaml", "name: demo\nversion: 1"],
  ["yaml", "# comment\nname: demo\n\n- item: 1\nplain line\n  nested: true"],
  ["code", "name: demo\nplain line"],
  ["yaml", "a: 1\nb: 2\nc:\nd: x\ne: y\nf: z\ng: w\nplain\nplain\nplain"],
  ["code", "a: 1\nb: 2\nc:\nd: x\ne: y\nf: z\nplain\nplain\nplain\nplain"],
  ["code", "name: demo\r\nversion: 1\r\nlast: 2"],
  ["yaml", "root:\r\nchild:\r\nlast: 2"],
  ["markdown", "# Title\n\nSome text"],
  ["markdown", "Run this:\n```sh\nls\n```"],
  ["markdown", "This is **bold** text"],
  ["markdown", "See [the docs](https://example.com)"],
  ["code", "See [the docs](ftp://example.com)"],
  ["code", "just some words"],
];

describe("code-language guessing", () => {
  test.each(guesses)("%s for %j", (want, text) => {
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
