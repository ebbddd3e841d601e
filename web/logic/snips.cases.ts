// Sanitiser and utility-class tables, shared by the unit tests and the
// in-webview run (the sanitisers are regular expressions that must hold in the
// webview's engine, where the exported markup is produced).
import { fixed, type LogicCase } from "./logicCase";
import { cssToTailwind, pxToSpacing, sanitizeSnipCss, sanitizeSnipHtml, snipToJsx } from "./snips";

export const htmlSanitizing: ReadonlyArray<readonly [string, string]> = [
  ["<p>a</p><SCRIPT>alert(1)</script><p>b</p>", "<p>a</p><p>b</p>"],
  ['<iframe src="https://x">', ""],
  ['<p>x</p><iframe src="https://x"><p>y</p>', "<p>x</p><p>y</p>"],
  ["<style>p{}</style><p>x</p>", "<p>x</p>"],
  ["<noscript><img src=x></noscript><b>k</b>", "<b>k</b>"],
  ['<meta charset="utf-8"/><link rel="x"><base href="/">ok', "ok"],
  ["<object data=x></object><embed src=y><applet>z</applet>", ""],
  ["</script>text", "</script>text"],
  ['<button onclick="go()" class="a">x</button>', '<button class="a">x</button>'],
  ["<img src=x ONERROR=alert(1) onload='y'>", "<img src=x>"],
  ["<p>status online=yes</p>", "<p>status>"],
  ['<a href="javascript:alert(1)">x</a>', '<a href="#">x</a>'],
  ["<a href='  JavaScript:alert(1)'>x</a>", "<a href='#'>x</a>"],
  ['<a href = "vbscript:msgbox">x</a>', '<a href = "#">x</a>'],
  ['<iframe></iframe><form action="data : text/html;base64,xx">', '<form action="#">'],
  ['<svg><use xlink:href="javascript:x"/></svg>', '<svg><use xlink:href="#"/></svg>'],
  ['<button formaction="javascript:x">', '<button formaction="#">'],
  ['<a href="https://example.com/javascript:x">x</a>', '<a href="https://example.com/javascript:x">x</a>'],
  ['<img src="data:image/png;base64,AA">', '<img src="data:image/png;base64,AA">'],
  ["  <p>x</p>  ", "<p>x</p>"],
  ['<a href="java\tscript:alert(1)">x</a>', '<a href="#">x</a>'],
  ['<a href="\u0001 jav\na\rscript\t:x">x</a>', '<a href="#">x</a>'],
  ['<a href="vb\tscript:x">x</a><a href="da\nta:text/ht\tml,x">y</a>', '<a href="#">x</a><a href="#">y</a>'],
  ['<a href="java script:x">x</a>', '<a href="java script:x">x</a>'],
  // A removal that joins the text around it into a new tag is repeated.
  ['Hi<scr<script>ipt src="https://evil.example/x.js">', "Hi"],
  ['<ifr<iframe>ame src="https://evil.example/">x', "x"],
  ["<scr<scr<script>ipt>ipt>alert(1)</script>", "<scr<scr"],
  ["a<script", "a"],
  // "/" separates attributes; bare and character-encoded script URLs are script URLs too.
  ["<img/onerror=alert(1) src=x>", "<img src=x>"],
  ['<a/href="javascript:alert(1)">x</a>', '<a href="#">x</a>'],
  ["<a href=javascript:alert(1)>x</a>", "<a href=#>x</a>"],
  ['<a href="&#106;avascript:alert(1)">x</a>', '<a href="#">x</a>'],
  ['<a href="&#x6A&#x61vascript&colon;x">y</a>', '<a href="#">y</a>'],
  ["<svg/onload=alert(1)//", "<svg"],
  ['<a href="/online=x" title="on">x</a>', '<a href="/online=x" title="on">x</a>'],
];

export const cssNeutralising: ReadonlyArray<readonly [string, string]> = [
  ["a{}</STYLE><script>", "a{}<\\/style><script>"],
  [".x { width: expression(alert(1)) }", ".x { width: /* blocked */(alert(1)) }"],
  [".x { width: EXPRESSION (1) }", ".x { width: /* blocked */(1) }"],
  [".x { background: url( ' javascript:alert(1)') }", ".x { background: url(#alert(1)') }"],
  [".x { background: url(https://a/b.png) }", ".x { background: url(https://a/b.png) }"],
];

export const spacingSteps: ReadonlyArray<readonly [string, string | null]> = [
  ["0px", "0"], ["-0px", "0"], ["0.0px", "0"], ["1px", "px"], ["2px", "0.5"], ["16px", "4"], [" 96px ", "24"],
  ["08px", "2"], ["13.5px", "[13.5px]"], ["-8px", "[-8px]"], ["100px", "[100px]"], ["4.0px", "1"],
  ["0", null], ["1rem", null], ["px", null], ["1 px", null], ["+4px", null],
];

export const utilityClasses: ReadonlyArray<readonly [string, string, string | null]> = [
  ["display", "flex", "flex"], ["display", "none", "hidden"], ["display", "contents", null],
  ["position", "sticky", "sticky"], ["position", "static", null],
  ["flex-direction", "column", "flex-col"], ["flex-direction", "row", null], ["flex-wrap", "wrap", "flex-wrap"],
  ["align-items", "flex-start", "items-start"], ["align-items", "stretch", null],
  ["justify-content", "space-between", "justify-between"], ["justify-content", "end", "justify-end"],
  ["gap", "12px", "gap-3"], ["gap", "1rem", "gap-[1rem]"],
  ["padding", "8px 16px", "py-2 px-4"], ["padding", "10px 3px", "py-2.5 px-[3px]"],
  ["padding", "1px 2px 3px 4px", "p-[1px_2px_3px_4px]"], ["padding", "1px  2px\n3px", "p-[1px_2px_3px]"],
  ["padding", "8px", "p-2"], ["margin", "auto", "m-auto"], ["padding", "auto", null], ["margin", "0", "m-[0]"],
  ["margin", "0px", "m-0"], ["margin", "0px auto", "my-0 mx-[auto]"], ["margin", "1px 2px 3px 4px 5px", null],
  ["padding-left", "24px", "pl-6"], ["margin-top", "-4px", "mt-[-4px]"], ["width", "100%", "w-[100%]"],
  ["height", "40px", "h-10"], ["max-width", "none", null], ["max-width", "640px", "max-w-[640px]"],
  ["color", "rgb(17, 24, 39)", "text-[rgb(17,_24,_39)]"], ["background-color", "rgba(0, 0, 0, 0)", null],
  ["background-color", "transparent", null], ["background-color", "rgb(255, 255, 255)", "bg-[rgb(255,_255,_255)]"],
  ["font-size", "14px", "text-sm"], ["font-size", "15px", "text-[15px]"],
  ["font-weight", "600", "font-semibold"], ["font-weight", "300", "font-[300]"],
  ["text-align", "center", "text-center"], ["text-align", "start", null],
  ["border-radius", "0px", null], ["border-radius", "50%", "rounded-full"], ["border-radius", "3px", "rounded-[3px]"],
  ["border", "1px solid red", "[border:1px_solid_red]"], ["border", "0px none rgb(0, 0, 0)", null], ["border", "none", null],
  ["box-shadow", "none", null], ["box-shadow", "0 1px 2px red", "shadow-[0_1px_2px_red]"],
  ["overflow", "hidden", "overflow-hidden"], ["overflow", "auto", null], ["cursor", "pointer", "cursor-pointer"],
  ["opacity", "1", null], ["opacity", "0.5", "opacity-[0.5]"],
  ["display", "  inherit ", null], ["font-size", "normal", null], ["width", "", null], ["z-index", "10", null],
  ["display", "Flex", null],
];

// [CSS, its line in the JSX module's template literal]
export const jsxStyleLines: ReadonlyArray<readonly [string, string]> = [
  ['.ql-1::before { content: "\\201C"; }', '.ql-1::before { content: "\\\\201C"; }'],
  [".ql-1 { font-family: a\\`}; }", ".ql-1 { font-family: a\\\\\\`}; }"],
  [".ql-1 { content: `x${y}`; }", ".ql-1 { content: \\`x\\${y}\\`; }"],
];

// [HTML, its line in the JSX module]
export const jsxMarkupLines: ReadonlyArray<readonly [string, string]> = [
  ["<p>{fetch('/x')}</p>", "<p>&#123;fetch('/x')&#125;</p>"],
  ['<p title="{a}">b</p>', '<p title="&#123;a&#125;">b</p>'],
  ["<p><!-- a */}{alert(1)}{/* --></p>", "<p>{/* a *\\/}{alert(1)}{/* */}</p>"],
  ["<!-- note -->", "{/* note */}"],
];

export const snipCases: LogicCase[] = [
...jsxMarkupLines.map(([html, want]) =>
  fixed(`snipToJsx markup line of ${JSON.stringify(html)}`, () => snipToJsx({ componentHtml: html }).split("\n")[6], `      ${want}`)),
...jsxStyleLines.map(([css, want]) =>
  fixed(`snipToJsx style line of ${JSON.stringify(css)}`, () => snipToJsx({ componentCss: css }).split("\n")[4], want)),
...htmlSanitizing.map(([html, want]) => fixed(`sanitizeSnipHtml(${JSON.stringify(html)})`, () => sanitizeSnipHtml(html), want)),
...cssNeutralising.map(([css, want]) => fixed(`sanitizeSnipCss(${JSON.stringify(css)})`, () => sanitizeSnipCss(css), want)),
...spacingSteps.map(([value, want]) => fixed(`pxToSpacing(${JSON.stringify(value)})`, () => pxToSpacing(value), want)),
...utilityClasses.map(([property, value, want]) =>
  fixed(`cssToTailwind(${JSON.stringify(property)}, ${JSON.stringify(value)})`, () => cssToTailwind(property, value), want)),
];
