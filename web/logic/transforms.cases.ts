// Cases for the text transforms, shared by the unit tests and the in-webview
// run. Failure messages are whatever the running engine reports for the same
// operation, so the expectation is computed by that engine.
import { fixed, type LogicCase } from "./logicCase";
import {
  applyTransform,
  base64ToUtf8,
  looksLikeBase64,
  looksPercentEncoded,
  parseJsonValue,
  splitWords,
  suggestTransforms,
  utf8ToBase64,
} from "./transforms";

function engineMessage(operation: () => unknown): string {
  try {
    operation();
  } catch (error) {
    return (error as { message: string }).message;
  }
  throw new Error("the operation was expected to fail");
}

function ok(result: string) {
  return { ok: true, result };
}

function failsLike(name: string, id: string, text: string, operation: () => unknown): LogicCase {
  return {
    name,
    actual: () => applyTransform(text, id),
    expected: () => ({ ok: false, error: engineMessage(operation) }),
  };
}

const transformTable: ReadonlyArray<[string, string, string]> = [
  // [id, input, result]
  ["uppercase", "stra\u00dfe caf\u00e9", "STRASSE CAF\u00c9"],
  ["lowercase", "\u039f\u0394\u039f\u03a3 \u0130", "\u03bf\u03b4\u03bf\u03c2 i\u0307"],
  ["titlecase", "\u00e9lan vital", "\u00e9Lan Vital"],
  ["titlecase", "o'neil HELLO-world", "O'neil Hello-world"],
  ["titlecase", "hello   world\n(foo) _bar", "Hello   World\n(Foo) _bar"],
  ["camelcase", "hello_world-foo", "helloWorldFoo"],
  ["camelcase", "XMLHttpRequest", "xmlhttpRequest"],
  ["camelcase", "Hello World\nnext LINE", "helloWorldNextLine"],
  ["camelcase", "", ""],
  ["camelcase", " \n\t ", ""],
  ["snakecase", "foo.bar baz", "foo.bar_baz"],
  ["snakecase", "someHTTPValue2X", "some_httpvalue2_x"],
  ["kebabcase", "__Foo--Bar__ bazQux", "foo-bar-baz-qux"],
  ["trim_clean", "  a \t b  \n\n\n\n\nc  ", "a b\n\nc"],
  ["trim_clean", "para one  \r\n\r\n\r\n\r\n\r\npara\ttwo ", "para one\n\npara two"],
  ["trim_clean", "a\n \n\nb", "a\n\nb"],
  ["dedupe_lines", "a\r\nb\na\n\n\nb", "a\nb\n"],
  ["dedupe_lines", "A\na\n a", "A\na\n a"],
  ["sort_lines", "cherry\nBanana\napple", "apple\nBanana\ncherry"],
  ["sort_lines", "b\na\n", "\na\nb"],
  ["sort_lines", "b\r\na\nb\n\nc", "\na\nb\nb\nc"],
  ["json_pretty", '{"b":1,"a":2,"1":3}', '{\n  "1": 3,\n  "b": 1,\n  "a": 2\n}'],
  ["json_pretty", " [1, {\"x\": []}] \n", '[\n  1,\n  {\n    "x": []\n  }\n]'],
  ["json_minify", '{"a":1,"b":2,"a":3}', '{"a":3,"b":2}'],
  ["json_minify", ' { "n" : [1.0, 2e3, -0.50], "big": 12345678901234567890 } ', '{"n":[1,2000,-0.5],"big":12345678901234567000}'],
  ["json_minify", '{"10":0,"2":0,"02":0,"x":0,"-1":0}', '{"2":0,"10":0,"02":0,"x":0,"-1":0}'],
  ["json_minify", '"just a string"', '"just a string"'],
  ["url_encode", " +&=/?#", "%20%2B%26%3D%2F%3F%23"],
  ["url_encode", "AZaz09-_.!~*'()", "AZaz09-_.!~*'()"],
  ["url_encode", "\u00e9\u20ac\ud83d\ude00", "%C3%A9%E2%82%AC%F0%9F%98%80"],
  ["url_decode", "%E2%82%AC+x%20y", "\u20ac+x y"],
  ["url_decode", "%c3%a9", "\u00e9"],
  ["base64_encode", "h\u00e9llo", "aMOpbGxv"],
  ["base64_encode", "ab", "YWI="],
  ["base64_encode", "", ""],
  ["base64_encode", "\ud800", "77+9"],
  ["base64_decode", "YWI", "ab"],
  ["base64_decode", "  YW\nI=  ", "ab"],
  ["base64_decode", "77u/aGk=", "hi"],
  ["base64_decode", "/w==", "\ufffd"],
  ["base64_decode", "8J+YgA", "\ud83d\ude00"],
];

export const transformCases: LogicCase[] = [
  ...transformTable.map(([id, input, result], i) =>
    fixed(`${id} #${i}: ${JSON.stringify(input)}`, () => applyTransform(input, id), ok(result))),

  failsLike("json_pretty of invalid JSON reports the parser's message", "json_pretty", '{"a":1]', () => JSON.parse('{"a":1]')),
  failsLike("json_minify of an empty text fails", "json_minify", "", () => JSON.parse("")),
  failsLike("url_decode of % and non-hex fails", "url_decode", "100%zz", () => decodeURIComponent("100%zz")),
  failsLike("url_decode of a truncated UTF-8 escape fails", "url_decode", "%C3", () => decodeURIComponent("%C3")),
  failsLike("url_encode of a lone surrogate fails", "url_encode", "a\ud800", () => encodeURIComponent("a\ud800")),
  failsLike("base64_decode outside the alphabet fails", "base64_decode", "a$b=", () => atob("a$b=")),
  failsLike("base64_decode of one dangling character fails", "base64_decode", "YWJjZ", () => atob("YWJjZ")),
  fixed("an unknown transform id", () => applyTransform("x", "frobnicate"), { ok: false, error: "Could not apply frobnicate" }),
  fixed("a failure without a message names the transform", () => {
    const original = JSON.parse;
    JSON.parse = () => { throw {}; };
    try {
      return applyTransform("{}", "json_pretty");
    } finally {
      JSON.parse = original;
    }
  }, { ok: false, error: "Could not apply json_pretty" }),

  // Word splitting.
  ...([
    ["XMLHttpRequest", ["XMLHttp", "Request"]],
    ["foo.bar", ["foo.bar"]],
    ["a__b--c d\r\ne", ["a", "b", "c", "d", "e"]],
    ["version2Beta", ["version2", "Beta"]],
    ["", []],
  ] as const).map(([text, words]) => fixed(`splitWords(${JSON.stringify(text)})`, () => splitWords(text), words)),

  // Base64 helpers.
  fixed("utf8ToBase64 and base64ToUtf8 round-trip mixed scripts", () =>
    base64ToUtf8(utf8ToBase64("Gr\u00fc\u00dfe \u4f60\u597d \ud83d\udc4d\n")), "Gr\u00fc\u00dfe \u4f60\u597d \ud83d\udc4d\n"),
  fixed("utf8ToBase64 of a long text", () => base64ToUtf8(utf8ToBase64("\u00e9".repeat(50_000))).length, 50_000),

  // Percent-encoding test.
  ...([
    ["a%20b", true], ["%41", true], ["100%", false], ["%E0%A4%A", false], ["%zz%41", false], ["50%25", true], ["plain", false],
  ] as const).map(([text, want]) => fixed(`looksPercentEncoded(${JSON.stringify(text)})`, () => looksPercentEncoded(text), want)),

  // Base64 test.
  ...([
    ["aGVsbG8gd29ybGQ=", true], [" SGVsbG8= ", true], ["SGVsbG8", false], ["SGVs bG8=", false], ["password", false],
    ["AAAAAAAA", false], ["CQoNCwwJYWI=", true], ["YQFiYw==", false], ["SGVsbG8-", false], ["aGk=aGk=", false], ["abc=abcd", false],
  ] as const).map(([text, want]) => fixed(`looksLikeBase64(${JSON.stringify(text)})`, () => looksLikeBase64(text), want)),

  // The JSON document test.
  fixed("parseJsonValue of an array", () => parseJsonValue("[1,2]"), {
    kind: "json", isArray: true, itemCount: 2, pretty: "[\n  1,\n  2\n]", minified: "[1,2]",
  }),
  fixed("parseJsonValue counts duplicate names once", () => parseJsonValue('{"a":1,"a":2}')?.itemCount, 1),
  fixed("parseJsonValue of empty containers", () => [parseJsonValue("[]")?.itemCount, parseJsonValue(" {} ")?.pretty], [0, "{}"]),
  ...['{"a":1]', "[1,2", "1", '"[x]"', "x", "", "{", "null", "[1] x", "x [1]"].map((text) =>
    fixed(`parseJsonValue(${JSON.stringify(text)}) is null`, () => parseJsonValue(text), null)),
  fixed("parseJsonValue takes 100,000 characters and refuses 100,001", () => {
    const doc = (n: number) => `["${"a".repeat(n - 4)}"]`;
    return [parseJsonValue(doc(100_000))?.itemCount, parseJsonValue(doc(100_001)), parseJsonValue(`  ${doc(100_000)}  `)?.itemCount];
  }, [1, null, 1]),

  // Suggestions.
  ...([
    ["hello world", ["uppercase", "lowercase", "titlecase", "camelcase", "snakecase", "kebabcase", "trim_clean", "url_encode", "base64_encode"]],
    ["{\n  \"a\": 1,\n  \"b\": [2]\n}", ["uppercase", "lowercase", "titlecase", "camelcase", "snakecase", "kebabcase", "trim_clean",
      "dedupe_lines", "sort_lines", "json_pretty", "json_minify", "url_encode", "base64_encode"]],
    ["a%20b", ["uppercase", "lowercase", "titlecase", "camelcase", "snakecase", "kebabcase", "trim_clean", "url_encode", "url_decode", "base64_encode"]],
    ["aGVsbG8gd29ybGQ=", ["uppercase", "lowercase", "titlecase", "camelcase", "snakecase", "kebabcase", "trim_clean", "url_encode", "base64_encode", "base64_decode"]],
    ["one line\n", ["uppercase", "lowercase", "titlecase", "camelcase", "snakecase", "kebabcase", "trim_clean", "url_encode", "base64_encode"]],
    ["one\r\ntwo", ["uppercase", "lowercase", "titlecase", "camelcase", "snakecase", "kebabcase", "trim_clean", "dedupe_lines", "sort_lines", "url_encode", "base64_encode"]],
  ] as const).map(([text, want]) =>
    fixed(`suggestTransforms(${JSON.stringify(text)})`, () => suggestTransforms(text).map((t) => t.id), want)),
];
