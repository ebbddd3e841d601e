// Properties of the snip sanitiser over generated nestings of the known
// tricks: sanitising twice changes nothing, and what comes out, read by an
// HTML parser that follows the standard's tokeniser, holds no active element, no event-handler
// attribute and no script URL; nor does the text hold the start of an active tag.
import fc from "fast-check";
import { parse } from "parse5";
import { describe, expect, it } from "vitest";
import { removeActiveElements, sanitizeSnipHtml, snipToHtml } from "./snips";

const activeNames = ["script", "iframe", "object", "embed", "applet", "base", "meta", "link", "style", "noscript"];
const urlAttributes = ["href", "src", "action", "formaction", "xlink:href"];

const randomCase = (word: string) =>
  fc.array(fc.boolean(), { minLength: word.length, maxLength: word.length }).map((upper) =>
    [...word].map((c, i) => (upper[i] ? c.toUpperCase() : c)).join(""),
  );

/** One character of a scheme as a page may write it: plain, as a character reference, or after a tab. */
const schemeCharacter = (c: string) =>
  fc.constantFrom(
    c,
    c.toUpperCase(),
    `&#${c.charCodeAt(0)};`,
    `&#x${c.charCodeAt(0).toString(16)};`,
    `&#00${c.charCodeAt(0)}`,
    `\t${c}`,
    `\n${c}`,
    c === ":" ? "&colon;" : c,
  );

const scriptUrl = fc
  .tuple(
    fc.constantFrom("", " ", "\u0001", "  \t"),
    fc.constantFrom("javascript:", "vbscript:", "data:text/html,"),
    fc.constantFrom("alert(1)", "fetch('//evil.example')", ""),
  )
  .chain(([lead, scheme, body]) =>
    fc.tuple(...[...scheme].map(schemeCharacter)).map((chars) => lead + chars.join("") + body),
  );

const separator = fc.constantFrom(" ", "/", "\t", "\n", "//", " / ");
const quoted = (value: string) => fc.constantFrom(`"${value.replace(/"/g, "&quot;")}"`, `'${value.replace(/'/g, "&#39;")}'`, value.replace(/[\s>"']/g, ""));

const eventAttribute = fc
  .tuple(randomCase("on"), fc.constantFrom("error", "load", "click", "mouseover", "focus"), fc.constantFrom("alert(1)", "x()", ""))
  .chain(([on, event, code]) => quoted(code).map((value) => `${on}${event}=${value}`));
const urlAttribute = fc
  .tuple(fc.constantFrom(...urlAttributes), scriptUrl)
  .chain(([name, url]) => quoted(url).map((value) => `${name}=${value}`));
const harmlessAttribute = fc.constantFrom('class="a"', "title=on", 'href="https://example.com/"', "src=x", "data-on=1");
const attribute = fc.oneof(eventAttribute, urlAttribute, harmlessAttribute);

const attributes = fc
  .array(fc.tuple(separator, attribute), { maxLength: 3 })
  .map((list) => list.map(([sep, attr]) => sep + attr).join(""));

/** A fragment built from the tricks, with others nested inside the names of active tags. */
const { fragment } = fc.letrec<{ fragment: string; tag: string }>((tie) => ({
  tag: fc.oneof(
    fc
      .tuple(fc.constantFrom(...activeNames), fc.nat(), tie("fragment"), attributes, fc.boolean())
      .chain(([name, cut, inner, attrs, close]) =>
        randomCase(name).map((cased) => {
          const at = 1 + (cut % (cased.length - 1));
          const split = `${cased.slice(0, at)}${inner}${cased.slice(at)}`;
          return `<${split}${attrs}>${close ? `x</${cased}>` : ""}`;
        }),
      ),
    fc.tuple(fc.constantFrom("img", "a", "svg", "div", "button", "form"), attributes).map(([name, attrs]) => `<${name}${attrs}>`),
  ),
  fragment: fc.oneof(
    { depthSize: "small", withCrossShrink: true },
    fc.constantFrom("", "Hi", "<p>", "</p>", " on", "<"),
    tie("tag"),
    fc.tuple(tie("fragment"), tie("fragment")).map(([a, b]) => a + b),
  ),
}));

const activeStart = new RegExp(`<\\s*(?:${activeNames.join("|")})(?![a-z0-9-])`, "i");

function isScriptScheme(value: string): boolean {
  const url = value.replace(/^[\u0000-\u0020]+/, "").replace(/[\t\n\r]/g, "").toLowerCase();
  return url.startsWith("javascript:") || url.startsWith("vbscript:") || /^data\s*:\s*text\/html/.test(url);
}

/** What an HTML parser finds in the text that would run or load on its own. */
function activeContent(html: string): string[] {
  const found: string[] = [];
  if (activeStart.test(html)) found.push(`active tag text ${html.match(activeStart)![0]}`);
  type Node = { nodeName: string; attrs?: { name: string; value: string }[]; childNodes?: Node[]; content?: Node };
  const visit = (node: Node) => {
    if (activeNames.includes(node.nodeName)) found.push(`element ${node.nodeName}`);
    for (const attr of node.attrs ?? []) {
      if (attr.name.startsWith("on")) found.push(`attribute ${attr.name}`);
      if (urlAttributes.includes(attr.name) && isScriptScheme(attr.value)) found.push(`url ${attr.value}`);
    }
    for (const child of node.childNodes ?? []) visit(child);
    if (node.content) visit(node.content);
  };
  visit(parse(`<!DOCTYPE html><body>${html}</body>`) as unknown as Node);
  return found;
}

describe("the snip sanitiser on generated tricks", () => {
  it("is idempotent", () => {
    fc.assert(
      fc.property(fragment, (html) => {
        const once = sanitizeSnipHtml(html);
        expect(sanitizeSnipHtml(once)).toBe(once);
      }),
      { numRuns: 800 },
    );
  });

  it("leaves no active element, event handler or script URL, alone or in the exported fragment", () => {
    fc.assert(
      fc.property(fragment, (html) => {
        expect(activeContent(sanitizeSnipHtml(html))).toEqual([]);
        expect(activeContent(snipToHtml({ componentHtml: html }))).toEqual([]);
      }),
      { numRuns: 800 },
    );
  });

  it("removes active elements as the one pattern of its first step does", () => {
    const pattern = /<(script|iframe|object|embed|applet|base|meta|link|style|noscript)[^>]*>[\s\S]*?<\/\1>/gi;
    const part = fc.constantFrom("<script", "<SCRIPT", "<style", ">", "</script>", "</Style>", "</scriptx>", "a", "<", "/", "<linkx");
    fc.assert(
      fc.property(fc.array(part, { maxLength: 14 }).map((p) => p.join("")), (html) => {
        expect(removeActiveElements(html)).toBe(html.replace(pattern, ""));
      }),
      { numRuns: 20_000 },
    );
  });

  it("finds the tricks in what it is given (the judge is not blind)", () => {
    for (const html of ["<img/onerror=alert(1) src=x>", '<a href="&#106;avascript:x">', "<script", "<x>a</x><style>"]) {
      expect(activeContent(html)).not.toEqual([]);
    }
  });
});
