// Adversarial inputs for every recogniser, guesser, screener and transform
// that reads clip text: each function meets every hostile filler (single
// characters and the shapes its patterns look for, repeated to the longest
// text that can reach it) and the worst cases found for its own patterns.
// A pattern that backtracks without bound shows here as seconds, where the
// linear ones take well under a millisecond.

import { isCodeText, isLinkText, screenCapture, secretFallbackLabel } from "../../app/capture";
import { collapseWhiteSpace, relativeTime, snipTitle, sourceLabel } from "../../app/clipView";
import { getCodeLanguageInfo, guessCodeLanguage, normalizeLanguageHint } from "../../logic/codeLanguage";
import { detectSensitiveContent, maskSecret, scanForSecrets } from "../../logic/secrets";
import { cssToTailwind, pxToSpacing, sanitizeSnipCss, sanitizeSnipHtml, snipToHtml, snipToJsx, snipToTailwind } from "../../logic/snips";
import { applyTransform, looksLikeBase64, looksPercentEncoded, parseJsonValue, splitWords, suggestTransforms, textTransforms } from "../../logic/transforms";
import { parseColorValue, parseEpochTimestamp, parseJwtToken, recognizeValue } from "../../logic/values";

/** Longest text a capture hands to the page. */
export const captureLimit = 10_000;
/** Texts from the server may be longer; the table holds them to this length. */
export const serverLimit = 40_000;

export interface Subject {
  name: string;
  run(text: string): unknown;
}

export const subjects: readonly Subject[] = [
  { name: "guessCodeLanguage", run: guessCodeLanguage },
  { name: "getCodeLanguageInfo", run: (t) => getCodeLanguageInfo(t, null) },
  { name: "normalizeLanguageHint", run: normalizeLanguageHint },
  { name: "detectSensitiveContent", run: (t) => detectSensitiveContent(t) },
  { name: "scanForSecrets", run: (t) => scanForSecrets(t) },
  { name: "maskSecret", run: (t) => maskSecret(t) },
  { name: "suggestTransforms", run: suggestTransforms },
  ...textTransforms.map((transform) => ({ name: `applyTransform ${transform.id}`, run: (t: string) => applyTransform(t, transform.id) })),
  { name: "looksPercentEncoded", run: looksPercentEncoded },
  { name: "looksLikeBase64", run: looksLikeBase64 },
  { name: "parseJsonValue", run: parseJsonValue },
  { name: "splitWords", run: splitWords },
  { name: "recognizeValue", run: (t) => recognizeValue(t, null) },
  { name: "recognizeValue (colour tool)", run: (t) => recognizeValue(t, "coolors.co") },
  { name: "parseColorValue", run: (t) => parseColorValue(t) },
  { name: "parseEpochTimestamp", run: parseEpochTimestamp },
  { name: "parseJwtToken", run: (t) => parseJwtToken(t) },
  { name: "sanitizeSnipHtml", run: sanitizeSnipHtml },
  { name: "sanitizeSnipCss", run: sanitizeSnipCss },
  { name: "snipToHtml", run: (t) => snipToHtml({ componentHtml: t, componentCss: t }) },
  { name: "snipToJsx", run: (t) => snipToJsx({ componentHtml: t, componentCss: t }) },
  { name: "snipToTailwind", run: (t) => snipToTailwind({ componentHtml: t, componentCss: t }) },
  { name: "cssToTailwind", run: (t) => cssToTailwind("border", t) },
  { name: "pxToSpacing", run: pxToSpacing },
  { name: "isLinkText", run: isLinkText },
  { name: "isCodeText", run: isCodeText },
  { name: "secretFallbackLabel", run: (t) => secretFallbackLabel(t, null) },
  {
    name: "screenCapture",
    run: (t) =>
      screenCapture(
        { kind: "text", content: t, contentHash: "h", imageBase64: null, width: null, height: null, sourceDomain: null, copiedAt: "" },
        { autoDetectApiKeys: true, activeCollectionId: null, userId: null },
      ),
  },
  { name: "relativeTime", run: (t) => relativeTime(t) },
  { name: "sourceLabel", run: sourceLabel },
  { name: "snipTitle", run: snipTitle },
  { name: "collapseWhiteSpace", run: collapseWhiteSpace },
];

const characters = " \n\t\r:;{}()[]<>\"'=-_./\\#*$@%+,|&`~!?^aA0z9é€😀".split(/(?:)/u);

/** Shapes that the pieces of the patterns above look for, each repeated. */
const shapes = [
  "theme {\n  color: red\n", "a {b: c\n", "a{", "a:", "a: ", "a:b", "a=", "a = ", "a=b&", "x: y\n", "- a\n", "a\n", "a \n", " a",
  "def f(", "def f():\n", "fn a(", "func (", "import a ", "import {", "from a import ", "export ", "const a = ", "=>{", "=> {",
  "<a ", "<A ", "<div ", "</", "<!--", "<script", "<scr<script>ipt>", "on", "onerror=", "javascript:", "&#", "&#106;", "&amp;", "url(",
  "%2", "%", "0x", "1 ", "1-", "12-", "123-45-", "1.", "1,", "4111 ", "ab", "A1", "aA0_", "aA0+/", "aA0-_.",
  "-----BEGIN ", "-----BEGIN RSA PRIVATE KEY-----\n", "sk-", "sk_live_", "ghp_", "AKIA", "xoxb-", "eyJ", "eyJa.", "a.", "a.b.",
  "rgb(", "rgb(1,", "hsl(", "hsl(1 ", "#fff ", "#", "{\"a\":", "{\"a\":[", "[1,", "[", "{", "\"", "\"a\":1,", "\\u00", "\\",
  "--", "**", "```", "[a](", "[a](http://", "@@ -1", "FROM a\n", "RUN a\n", "SELECT ", "$a->", "query a(", "#include <",
  "std::", "using System;", "public class ", "struct a: View", "fun a(", "do |a|", "end\n", "#!/bin/sh\n", "[a]\n", "a = \"",
  "http://", "https://a", "a/b/", "${", "/*", "*/", "*/ /*", "0.", "10px ", "10px_", "solid ", "hover:", ":hover{",
  "@media ", "@media (", "!important", ";;", "a;", ": ;", ":\n", "{:", "}{", "a:b;", "aB", "a_b", "a-b", "AB", "a b",
];

/** One filler: a short piece repeated to the given length. */
export function repeatTo(piece: string, length: number): string {
  return piece.repeat(Math.ceil(length / piece.length)).slice(0, length);
}

/** Heads of the guesser's line-start tests, each on a line of its own. */
const lineHeads = [
  "def f(", "def a", "def f() -> a", "import a ", "query a(", "query a ", "func (", "fn a(", "package a", "elif a", "FROM a",
  "public class a", "SELECT a", "[a]", "a = ", "- a:", "<?php", "#include <a", "export ", "curl ", "  a {b: c", "@media",
].map((head) => `${head}\n`);

export const fillers: readonly string[] = [...characters, ...shapes, ...lineHeads];

export interface WorstCase {
  subject: string;
  name: string;
  text: string;
}

/** The cases found for particular patterns, beyond the generic fillers. */
export function namedWorstCases(length: number): WorstCase[] {
  return [
    { subject: "guessCodeLanguage", name: "CSS rule without semicolons", text: repeatTo("theme {\n  color: red\n", length) },
    { subject: "guessCodeLanguage", name: "CSS rule on one line", text: repeatTo("a {b: c\n", length) },
    { subject: "guessCodeLanguage", name: "open brace then colons", text: `a {${repeatTo(":", length - 3)}` },
    { subject: "guessCodeLanguage", name: "Ruby def without end", text: `def a\n${repeatTo("x\n", length - 6)}` },
    { subject: "guessCodeLanguage", name: "long word", text: repeatTo("abcdefghij", length) },
    { subject: "guessCodeLanguage", name: "import without from", text: `import ${repeatTo("a ", length - 7)}` },
    { subject: "guessCodeLanguage", name: "blank lines between words", text: `a${repeatTo("\n", length - 2)}a` },
    { subject: "guessCodeLanguage", name: "white space between words", text: `a${repeatTo(" \n\t", length - 2)}a` },
    { subject: "guessCodeLanguage", name: "long word before :=", text: `${repeatTo("a", length - 3)}-:=` },
    { subject: "guessCodeLanguage", name: "methods without a closing parenthesis", text: repeatTo("func (", length) },
    { subject: "guessCodeLanguage", name: "Ruby defs after an end", text: `end\n${repeatTo("def a\n", length - 4)}` },
    { subject: "guessCodeLanguage", name: "imports after a from", text: `from\n${repeatTo("import a\n", length - 5)}` },
    { subject: "sanitizeSnipHtml", name: "nested script tags", text: repeatTo("<scr<script>ipt>", length) },
    { subject: "sanitizeSnipHtml", name: "unclosed attribute", text: `<a href="${repeatTo("a", length - 10)}` },
    { subject: "sanitizeSnipHtml", name: "many event attributes", text: repeatTo("<a onclick=x ", length) },
    { subject: "detectSensitiveContent", name: "digits and spaces", text: repeatTo("1 ", length) },
    { subject: "detectSensitiveContent", name: "key header without end", text: `-----BEGIN RSA PRIVATE KEY-----\n${repeatTo("A", length - 40)}` },
    { subject: "recognizeValue", name: "JWT-shaped dots", text: `eyJ${repeatTo("a.", length - 3)}` },
    { subject: "suggestTransforms", name: "percent signs", text: repeatTo("%2", length) },
  ];
}

/** Times one call in milliseconds; a throw counts as an answer. */
export function timeCall(run: (text: string) => unknown, text: string): number {
  const start = performance.now();
  try {
    run(text);
  } catch {
    // A transform may refuse a text; only the time matters here.
  }
  return performance.now() - start;
}

export interface Worst {
  subject: string;
  input: string;
  ms: number;
}

/** The slowest input for each subject at the given length. */
export function worstTimes(length: number, only: (name: string) => boolean = () => true): Worst[] {
  const byName = new Map(subjects.map((s) => [s.name, s]));
  const results: Worst[] = [];
  for (const subject of subjects.filter((s) => only(s.name))) {
    let worst: Worst = { subject: subject.name, input: "", ms: -1 };
    const consider = (input: string, text: string) => {
      let ms = timeCall(subject.run, text);
      // A slow first call may be the engine compiling; the better of two counts.
      if (ms > 5) ms = Math.min(ms, timeCall(subject.run, text));
      if (ms > worst.ms) worst = { subject: subject.name, input, ms };
    };
    for (const piece of fillers) consider(JSON.stringify(piece), repeatTo(piece, length));
    for (const named of namedWorstCases(length)) {
      if (byName.get(named.subject) === subject) consider(named.name, named.text);
    }
    results.push(worst);
  }
  return results;
}
