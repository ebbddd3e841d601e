// Conversion of captured UI snips (an element's HTML with generated "ql-<n>"
// classes, their style rules and font sheets) into a self-contained HTML
// fragment, a JSX component, or HTML with utility classes. The HTML and CSS
// come from arbitrary web pages, so both are sanitised before any conversion.

export interface SnipMetadata {
  componentHtml?: string;
  componentCss?: string;
  componentFonts?: readonly string[];
}

/** Snip metadata as it arrives with a clip: any record, of which the snip fields are read. */
export type SnipSource = SnipMetadata | Readonly<Record<string, unknown>> | null | undefined;

export const jsxAttributeNames: Readonly<Record<string, string>> = {
  class: "className",
  for: "htmlFor",
  tabindex: "tabIndex",
  readonly: "readOnly",
  maxlength: "maxLength",
  colspan: "colSpan",
  rowspan: "rowSpan",
  autocomplete: "autoComplete",
  autofocus: "autoFocus",
  viewbox: "viewBox",
  "stroke-width": "strokeWidth",
  "stroke-linecap": "strokeLinecap",
  "stroke-linejoin": "strokeLinejoin",
  "stroke-dasharray": "strokeDasharray",
  "stroke-dashoffset": "strokeDashoffset",
  "stroke-opacity": "strokeOpacity",
  "fill-rule": "fillRule",
  "clip-rule": "clipRule",
  "clip-path": "clipPath",
  "fill-opacity": "fillOpacity",
  "stop-color": "stopColor",
  "stop-opacity": "stopOpacity",
  "xmlns:xlink": "xmlnsXlink",
  "xlink:href": "xlinkHref",
};

export const voidElements: ReadonlySet<string> = new Set([
  "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source", "track", "wbr",
]);

const spacingScale: ReadonlyMap<number, string> = new Map([
  [1, "px"], [2, "0.5"], [4, "1"], [6, "1.5"], [8, "2"], [10, "2.5"], [12, "3"], [14, "3.5"], [16, "4"],
  [20, "5"], [24, "6"], [28, "7"], [32, "8"], [36, "9"], [40, "10"], [44, "11"], [48, "12"], [56, "14"],
  [64, "16"], [80, "20"], [96, "24"],
]);

function readSnip(source: SnipSource): { html: string; css: string; fonts: string[] } {
  const record = (source ?? {}) as Readonly<Record<string, unknown>>;
  const html = typeof record.componentHtml === "string" ? record.componentHtml : "";
  const css = typeof record.componentCss === "string" ? record.componentCss : "";
  const fonts = Array.isArray(record.componentFonts)
    ? record.componentFonts.filter((f): f is string => typeof f === "string")
    : [];
  return { html, css, fonts };
}

const ACTIVE_OPENING = /<(script|iframe|object|embed|applet|base|meta|link|style|noscript)/gi;
// A style or noscript tag without its closing tag is removed like the others
// (it would take in the markup after it), and so is a tag left open at the
// end of the text: pasted before more markup it would still open the element.
const ACTIVE_TAG = /<(script|iframe|object|embed|applet|base|meta|link|style|noscript)\b[^>]*(?:>|$)/gi;
// A run of white space is tried from its first character only, so a long run
// costs one pass over it rather than one per character.
const EVENT_HANDLER = /(?<!\s)\s+on[a-z]+\s*=\s*(?:"[^"]*"|'[^']*'|[^\s>]+)/gi;
// URL parsing drops ASCII tabs and line breaks anywhere in a URL and control
// characters before it, so "java<TAB>script:" is still a script URL; the
// scheme words are matched with those characters allowed between letters.
function schemeWord(word: string): string {
  return [...word].map((c) => c.replace(/[/]/, "\\/")).join("[\\t\\n\\r]*");
}
const SCRIPT_URL = new RegExp(
  `(\\s(?:href|src|action|xlink:href|formaction)\\s*=\\s*["'])[\\s\\x00-\\x1f]*` +
    `(?:${schemeWord("javascript:")}|${schemeWord("vbscript:")}|${schemeWord("data")}\\s*:\\s*${schemeWord("text/html")})[^"']*`,
  "gi",
);

const urlAttributes = new Set(["href", "src", "action", "xlink:href", "formaction"]);

const namedCharacters: Readonly<Record<string, string>> = { colon: ":", tab: "\t", newline: "\n" };

/** Character references a browser decodes in an attribute value (numeric ones and the few that can spell a scheme). */
function decodeAttribute(value: string): string {
  return value.replace(/&#(?:x([0-9a-f]{1,8})|(\d{1,10}));?|&(colon|tab|newline);/gi, (whole, hex?: string, dec?: string, name?: string) => {
    if (name !== undefined) return namedCharacters[name.toLowerCase()] ?? whole;
    const code = hex !== undefined ? parseInt(hex, 16) : Number(dec);
    return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : "\ufffd";
  });
}

/** True when a URL, as a browser reads it, runs script or shows a document of the page's choosing. */
export function isScriptUrl(value: string): boolean {
  const url = decodeAttribute(value).replace(/^[\x00-\x20]+/, "").replace(/[\t\n\r]/g, "").toLowerCase();
  return url.startsWith("javascript:") || url.startsWith("vbscript:") || /^data\s*:\s*text\/html/.test(url);
}

interface TagAttribute {
  name: string;
  /** The attribute as written, from its name to the end of its value. */
  raw: string;
  /** The value as written (quotes excluded), or null when there is none. */
  value: string | null;
  quote: string;
}

const isSpace = (c: string) => c === " " || c === "\t" || c === "\n" || c === "\r" || c === "\f";

/**
 * Reads the tag that starts at `start` ("<" and a letter) the way a browser
 * does: "/" and white space both separate attributes, values may be quoted
 * or bare. Returns the tag's name, its attributes and where it ends.
 */
function readTag(html: string, start: number): { name: string; attributes: TagAttribute[]; end: number; selfClosing: boolean } {
  let i = start + 1;
  while (i < html.length && !isSpace(html[i]!) && html[i] !== "/" && html[i] !== ">") i++;
  const name = html.slice(start + 1, i);
  const attributes: TagAttribute[] = [];
  let selfClosing = false;
  while (i < html.length && html[i] !== ">") {
    const c = html[i]!;
    if (isSpace(c) || c === "/") {
      selfClosing = c === "/";
      i++;
      continue;
    }
    selfClosing = false;
    const nameStart = i;
    i++; // The first character belongs to the name even when it is "=".
    while (i < html.length && !isSpace(html[i]!) && html[i] !== "/" && html[i] !== ">" && html[i] !== "=") i++;
    const attributeName = html.slice(nameStart, i);
    let j = i;
    while (j < html.length && isSpace(html[j]!)) j++;
    let value: string | null = null;
    let quote = "";
    if (html[j] === "=") {
      j++;
      while (j < html.length && isSpace(html[j]!)) j++;
      const q = html[j];
      if (q === '"' || q === "'") {
        const close = html.indexOf(q, j + 1);
        const valueEnd = close < 0 ? html.length : close;
        value = html.slice(j + 1, valueEnd);
        quote = q;
        i = close < 0 ? html.length : close + 1;
      } else {
        let k = j;
        while (k < html.length && !isSpace(html[k]!) && html[k] !== ">") k++;
        value = html.slice(j, k);
        i = k;
      }
    }
    attributes.push({ name: attributeName.toLowerCase(), raw: html.slice(nameStart, i), value, quote });
  }
  return { name, attributes, end: Math.min(i + 1, html.length), selfClosing };
}

/** Drops event-handler attributes and neutralises script URLs inside every tag, however the tag is written. */
function sanitizeTags(html: string): string {
  let out = "";
  let copied = 0;
  for (let i = html.indexOf("<"); i >= 0 && i < html.length; i = html.indexOf("<", i)) {
    if (!/[a-zA-Z]/.test(html[i + 1] ?? "")) {
      i++;
      continue;
    }
    const tag = readTag(html, i);
    const unsafe = tag.attributes.some(
      (a) => a.name.startsWith("on") || (urlAttributes.has(a.name) && a.value !== null && isScriptUrl(a.value)),
    );
    if (unsafe) {
      const kept = tag.attributes
        .filter((a) => !a.name.startsWith("on"))
        .map((a) => (urlAttributes.has(a.name) && a.value !== null && isScriptUrl(a.value) ? `${a.raw.slice(0, a.name.length)}=${a.quote}#${a.quote}` : a.raw));
      const closed = tag.end <= html.length && html[tag.end - 1] === ">";
      out += html.slice(copied, i) + `<${tag.name}${kept.map((a) => ` ${a}`).join("")}${tag.selfClosing ? " /" : ""}${closed ? ">" : ""}`;
      copied = tag.end;
    }
    i = tag.end;
  }
  return copied === 0 ? html : out + html.slice(copied);
}

/** Passes after which a text that still changes is given up on and shown as text. */
const maxSanitizingPasses = 64;

/**
 * Removes every active element with its content: an opening tag up to the
 * nearest closing tag of the same name, as
 * `/<(script|iframe|object|embed|applet|base|meta|link|style|noscript)[^>]*>[\s\S]*?<\/\1>/gi`
 * does. As that pattern, many opening tags without a closing one cost
 * quadratic time; here the searches for ">" and for each closing tag only
 * move forwards.
 */
export function removeActiveElements(html: string): string {
  const closings = new Map<string, { pattern: RegExp; at: number }>();
  let out = "";
  let copied = 0;
  let tagEnd = -1;
  ACTIVE_OPENING.lastIndex = 0;
  for (let m = ACTIVE_OPENING.exec(html); m !== null; m = ACTIVE_OPENING.exec(html)) {
    const afterName = m.index + m[0].length;
    if (tagEnd < afterName) tagEnd = html.indexOf(">", afterName);
    if (tagEnd < 0) break; // No ">" after this point: nothing further can match.
    const name = m[1]!.toLowerCase();
    let closing = closings.get(name);
    if (closing === undefined) {
      closing = { pattern: new RegExp(`</${name}>`, "gi"), at: -2 };
      closings.set(name, closing);
    }
    if (closing.at !== -1 && closing.at <= tagEnd) {
      closing.pattern.lastIndex = tagEnd + 1;
      closing.at = closing.pattern.exec(html)?.index ?? -1;
    }
    if (closing.at < 0) {
      ACTIVE_OPENING.lastIndex = m.index + 1;
      continue;
    }
    out += html.slice(copied, m.index);
    copied = closing.at + name.length + 3;
    ACTIVE_OPENING.lastIndex = copied;
  }
  return copied === 0 ? html : out + html.slice(copied);
}

function sanitizePass(html: string): string {
  return sanitizeTags(removeActiveElements(html).replace(ACTIVE_TAG, "").replace(EVENT_HANDLER, "").replace(SCRIPT_URL, "$1#"));
}

/**
 * Removes scripts, frames, plug-ins, style and meta elements, event handlers
 * and script URLs. A removal can join the text around it into a new tag
 * ("<scr<script>ipt>"), so the removal repeats until nothing changes.
 */
export function sanitizeSnipHtml(html?: string | null): string {
  if (typeof html !== "string" || html === "") return "";
  let current = html;
  for (let pass = 0; pass < maxSanitizingPasses; pass++) {
    const next = sanitizePass(current);
    if (next === current) return current.trim();
    current = next;
  }
  // Nested deeper than any page writes: no markup of it survives.
  return current.replace(/</g, "&lt;").trim();
}

/** Keeps CSS from closing its style element and blocks expressions and script URLs. */
export function sanitizeSnipCss(css?: string | null): string {
  if (typeof css !== "string" || css === "") return "";
  return css
    .replace(/<\/style/gi, "<\\/style")
    .replace(/expression\s*\(/gi, "/* blocked */(")
    .replace(/url\s*\(\s*['"]?\s*javascript:/gi, "url(#")
    .trim();
}

function escapeAttribute(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

/** A self-contained fragment: font links, a style element and the HTML; empty when there is nothing. */
export function snipToHtml(metadata: SnipSource): string {
  const snip = readSnip(metadata);
  const html = sanitizeSnipHtml(snip.html);
  const css = sanitizeSnipCss(snip.css);
  const fonts = snip.fonts
    .filter((url) => /^https?:\/\//i.test(url))
    .slice(0, 6)
    .map((url) => `<link rel="stylesheet" href="${escapeAttribute(url)}" />`)
    .join("\n");
  const style = css === "" ? "" : `<style>\n${css}\n</style>`;
  return [fonts, style, html].filter((block) => block !== "").join("\n\n");
}

// Braces in the markup would open JSX expressions, so text such as
// "{fetch(...)}" on a captured page would run in the component; they are
// written as character references instead, which JSX reads back as the same
// text. A comment's own "*/" would end the JSX comment early and is broken up.
function htmlToJsx(html: string): string {
  return closeVoidElements(commentsAndBracesToJsx(html)
    .replace(/\s([a-zA-Z0-9_:-]+)(\s*=\s*(?:"[^"]*"|'[^']*'))/g, (whole, name: string, value: string) => {
      if (/^(?:data|aria)-/i.test(name)) return whole;
      const jsxName = jsxAttributeNames[name.toLowerCase()];
      return jsxName === undefined ? whole : ` ${jsxName}${value}`;
    })
  );
}

const commentOrBrace = (whole: string, comment: string | undefined) => {
  if (comment !== undefined) return `{/*${comment.replace(/\*\//g, "*\\/")}*/}`;
  return whole === "{" ? "&#123;" : "&#125;";
};

/** Comments and braces in JSX form. No comment ends after the last "-->", so past it only braces are looked for. */
function commentsAndBracesToJsx(html: string): string {
  const last = html.lastIndexOf("-->");
  const end = last < 0 ? 0 : last + 3;
  return html.slice(0, end).replace(/<!--([\s\S]*?)-->|[{}]/g, commentOrBrace) + html.slice(end).replace(/[{}]/g, (brace) => commentOrBrace(brace, undefined));
}

/**
 * Writes void elements self-closed. No tag can end after the last ">", so
 * the search stops there: from each "<" of a tail without one, it would scan
 * to the end of the text again.
 */
function closeVoidElements(html: string): string {
  const end = html.lastIndexOf(">") + 1;
  return html.slice(0, end).replace(/<([a-zA-Z][a-zA-Z0-9]*)\b([^>]*?)>/g, closeVoidElement) + html.slice(end);
}

function closeVoidElement(whole: string, name: string, attributes: string): string {
  if (!voidElements.has(name.toLowerCase()) || attributes.trim().endsWith("/")) return whole;
  return `<${name}${attributes.trimEnd()} />`;
}

/** A JSX module exporting one function component with the snip's styles and markup. */
export function snipToJsx(metadata: SnipSource, componentName = "SnippedComponent"): string {
  const snip = readSnip(metadata);
  const html = htmlToJsx(sanitizeSnipHtml(snip.html));
  // The CSS becomes the body of a template literal: backslashes are escaped
  // first, so a CSS escape such as "\201C" is neither read as an escape of
  // the literal (an octal escape does not even compile) nor able to cancel the
  // escaping of a following backtick and close the literal early.
  const css = sanitizeSnipCss(snip.css).replace(/\\/g, "\\\\").replace(/`/g, "\\`").replace(/\$\{/g, "\\${");
  return [
    `export function ${componentName}() {`,
    "  return (",
    "    <>",
    "      <style>{`",
    css,
    "      `}</style>",
    `      ${html}`,
    "    </>",
    "  );",
    "}",
  ].map((line) => line + "\n").join("");
}

/** The utility spacing step of a pixel length, an arbitrary-value step, or null for other lengths. */
export function pxToSpacing(value: string): string | null {
  const m = /^(-?\d+(?:\.\d+)?)px$/.exec(value.trim());
  if (m === null) return null;
  const px = Number(m[1]);
  if (px === 0) return "0";
  return spacingScale.get(px) ?? `[${px}px]`;
}

const fontSizes: Readonly<Record<string, string>> = {
  "12px": "text-xs", "14px": "text-sm", "16px": "text-base", "18px": "text-lg",
  "20px": "text-xl", "24px": "text-2xl", "30px": "text-3xl", "36px": "text-4xl",
};
const fontWeights: Readonly<Record<string, string>> = {
  "400": "font-normal", "500": "font-medium", "600": "font-semibold", "700": "font-bold", "800": "font-extrabold",
};
const radii: Readonly<Record<string, string>> = {
  "4px": "rounded", "6px": "rounded-md", "8px": "rounded-lg", "12px": "rounded-xl", "16px": "rounded-2xl",
  "9999px": "rounded-full", "50%": "rounded-full",
};
const displays = new Set(["flex", "inline-flex", "grid", "inline-grid", "block", "inline-block", "inline"]);
const positions = new Set(["relative", "absolute", "fixed", "sticky"]);
const flexDirections: Readonly<Record<string, string>> = {
  column: "flex-col", "row-reverse": "flex-row-reverse", "column-reverse": "flex-col-reverse",
};
const alignItems: Readonly<Record<string, string>> = {
  center: "items-center", "flex-start": "items-start", start: "items-start",
  "flex-end": "items-end", end: "items-end", baseline: "items-baseline",
};
const justifyContent: Readonly<Record<string, string>> = {
  center: "justify-center", "space-between": "justify-between", "space-around": "justify-around",
  "flex-end": "justify-end", end: "justify-end", "flex-start": "justify-start", start: "justify-start",
};
const sideSpacing: Readonly<Record<string, string>> = {
  "padding-top": "pt", "padding-right": "pr", "padding-bottom": "pb", "padding-left": "pl",
  "margin-top": "mt", "margin-right": "mr", "margin-bottom": "mb", "margin-left": "ml", width: "w", height: "h", gap: "gap",
};

function own(table: Readonly<Record<string, string>>, key: string): string | null {
  return Object.prototype.hasOwnProperty.call(table, key) ? table[key]! : null;
}

function stepOrArbitrary(prefix: string, value: string): string {
  const step = pxToSpacing(value);
  return step !== null ? `${prefix}-${step}` : `${prefix}-[${value.replace(/ /g, "_")}]`;
}

function boxSpacing(all: string, vertical: string, horizontal: string, value: string): string | null {
  const parts = value.split(" ");
  if (parts.length === 1) return stepOrArbitrary(all, value);
  if (parts.length === 2) return `${stepOrArbitrary(vertical, parts[0]!)} ${stepOrArbitrary(horizontal, parts[1]!)}`;
  if (parts.length <= 4) return `${all}-[${value.replace(/ /g, "_")}]`;
  return null;
}

/** One declaration as utility classes (two for two-value box spacing), or null. */
export function cssToTailwind(property: string, value: string): string | null {
  const v0 = value.trim().replace(/\s+/g, " ");
  if (v0 === "" || v0 === "initial" || v0 === "inherit" || v0 === "normal" || v0 === "auto") {
    return property === "margin" && v0 === "auto" ? "m-auto" : null;
  }
  const v = v0.replace(/ /g, "_");
  const side = own(sideSpacing, property);
  if (side !== null) return stepOrArbitrary(side, v0);
  switch (property) {
    case "display":
      return v0 === "none" ? "hidden" : displays.has(v0) ? v0 : null;
    case "position":
      return positions.has(v0) ? v0 : null;
    case "flex-direction":
      return own(flexDirections, v0);
    case "flex-wrap":
      return v0 === "wrap" ? "flex-wrap" : null;
    case "align-items":
      return own(alignItems, v0);
    case "justify-content":
      return own(justifyContent, v0);
    case "padding":
      return boxSpacing("p", "py", "px", v0);
    case "margin":
      return boxSpacing("m", "my", "mx", v0);
    case "max-width":
      return v0 === "none" ? null : `max-w-[${v}]`;
    case "color":
      return `text-[${v}]`;
    case "background-color":
      return v0 === "rgba(0, 0, 0, 0)" || v0 === "transparent" ? null : `bg-[${v}]`;
    case "font-size":
      return own(fontSizes, v0) ?? `text-[${v}]`;
    case "font-weight":
      return own(fontWeights, v0) ?? `font-[${v}]`;
    case "text-align":
      return ["left", "center", "right", "justify"].includes(v0) ? `text-${v0}` : null;
    case "border-radius":
      return v0 === "0px" ? null : own(radii, v0) ?? `rounded-[${v}]`;
    case "border":
      // One arbitrary property: "border-[1px_solid_red]" would be read as a colour.
      return v0.startsWith("0px") || v0 === "none" ? null : `[border:${v}]`;
    case "box-shadow":
      return v0 === "none" ? null : `shadow-[${v}]`;
    case "overflow":
      return ["hidden", "scroll", "visible"].includes(v0) ? `overflow-${v0}` : null;
    case "cursor":
      return v0 === "pointer" ? "cursor-pointer" : null;
    case "opacity":
      return v0 === "1" ? null : `opacity-[${v0}]`;
    default:
      return null;
  }
}

const GENERATED_RULE = /\.(ql-\d+)(:hover|:focus)?\s*\{([^}]*)\}/g;

function utilitiesByClass(css: string): Map<string, string[]> {
  const byClass = new Map<string, string[]>();
  for (const rule of css.matchAll(GENERATED_RULE)) {
    const className = rule[1]!;
    const variant = rule[2] === ":hover" ? "hover:" : rule[2] === ":focus" ? "focus:" : "";
    const list = byClass.get(className) ?? [];
    byClass.set(className, list);
    for (const piece of rule[3]!.split(";")) {
      const colon = piece.indexOf(":");
      if (colon < 0) continue;
      const utility = cssToTailwind(piece.slice(0, colon).trim().toLowerCase(), piece.slice(colon + 1).trim());
      if (utility === null) continue;
      // A variant belongs to every class of the declaration ("hover:py-2 hover:px-4").
      for (const single of utility.split(" ")) {
        const entry = variant + single;
        if (!list.includes(entry)) list.push(entry);
      }
    }
  }
  return byClass;
}

/** The snip's HTML with generated classes replaced by utility classes; empty when there is no HTML. */
export function snipToTailwind(metadata: SnipSource): string {
  const snip = readSnip(metadata);
  const html = sanitizeSnipHtml(snip.html);
  if (html === "") return "";
  const byClass = utilitiesByClass(sanitizeSnipCss(snip.css));
  // Only the class attribute itself: "data-class" and the like are left alone.
  return html.replace(/(?<![\w:-])class="([^"]*)"/g, (_whole, value: string) => {
    const classes = value.split(/\s+/).filter((c) => c !== "").flatMap((c) => {
      const utilities = byClass.get(c);
      if (utilities !== undefined && utilities.length > 0) return utilities;
      return /^ql-\d+$/.test(c) ? [] : [c];
    });
    return classes.length > 0 ? `class="${classes.join(" ")}"` : "";
  });
}
