import { describe, expect, test } from "vitest";
import {
  cssToTailwind,
  pxToSpacing,
  sanitizeSnipCss,
  sanitizeSnipHtml,
  snipToHtml,
  snipToJsx,
  snipToTailwind,
} from "./snips";

describe("HTML sanitising", () => {
  test.each([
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
  ])("%j", (html, want) => {
    expect(sanitizeSnipHtml(html)).toBe(want);
  });

  test("absent input", () => {
    expect(sanitizeSnipHtml(undefined)).toBe("");
    expect(sanitizeSnipCss(null)).toBe("");
  });
});

describe("CSS neutralising", () => {
  test.each([
    ["a{}</STYLE><script>", "a{}<\\/style><script>"],
    [".x { width: expression(alert(1)) }", ".x { width: /* blocked */(alert(1)) }"],
    [".x { width: EXPRESSION (1) }", ".x { width: /* blocked */(1) }"],
    [".x { background: url( ' javascript:alert(1)') }", ".x { background: url(#alert(1)') }"],
    [".x { background: url(https://a/b.png) }", ".x { background: url(https://a/b.png) }"],
  ])("%j", (css, want) => {
    expect(sanitizeSnipCss(css)).toBe(want);
  });
});

describe("HTML+CSS export", () => {
  test("nothing to export gives the empty text", () => {
    expect(snipToHtml({})).toBe("");
    expect(snipToHtml({ componentFonts: ["ftp://x", "file:///y"] })).toBe("");
    expect(snipToHtml(null)).toBe("");
    expect(snipToHtml({ componentHtml: 42, componentFonts: "https://x" })).toBe("");
  });

  test("fonts, style and markup in blocks", () => {
    const fonts = Array.from({ length: 9 }, (_v, i) => `https://fonts.example/css?family=F${i}&x="<>`);
    expect(snipToHtml({ componentHtml: " <p class=\"ql-1\">x</p> ", componentCss: ".ql-1 { color: red; }", componentFonts: ["javascript:x", ...fonts] }))
      .toBe([
        ...fonts.slice(0, 6).map((_f, i) => `<link rel="stylesheet" href="https://fonts.example/css?family=F${i}&amp;x=&quot;&lt;&gt;" />`),
      ].join("\n") + "\n\n<style>\n.ql-1 { color: red; }\n</style>\n\n<p class=\"ql-1\">x</p>");
  });

  test("markup alone", () => {
    expect(snipToHtml({ componentHtml: "<p>x</p><script>y</script>" })).toBe("<p>x</p>");
  });
});

describe("JSX export", () => {
  test("the module frame around an empty snip", () => {
    expect(snipToJsx({})).toBe(
      "export function SnippedComponent() {\n  return (\n    <>\n      <style>{`\n\n      `}</style>\n      \n    </>\n  );\n}\n",
    );
  });

  test("attributes, void elements, comments and escaped CSS", () => {
    const html = `<div class="a" data-x="1" aria-label='l'><!-- note --><label for='b' TABINDEX="0">x</label><br><br/><img src="i.png" >` +
      `<input class=c readonly><svg viewBox="0 0 1 1" stroke-width="2"></svg>\n<hr></div>`;
    const css = ".ql-1::after { content: `x${y}`; }";
    expect(snipToJsx({ componentHtml: html, componentCss: css }, "Card")).toBe([
      "export function Card() {",
      "  return (",
      "    <>",
      "      <style>{`",
      ".ql-1::after { content: \\`x\\${y}\\`; }",
      "      `}</style>",
      `      <div className="a" data-x="1" aria-label='l'>{/* note */}<label htmlFor='b' tabIndex="0">x</label><br /><br/><img src="i.png" />` +
        `<input class=c readonly /><svg viewBox="0 0 1 1" strokeWidth="2"></svg>\n<hr /></div>`,
      "    </>",
      "  );",
      "}",
      "",
    ].join("\n"));
  });

  test("a new-line before an attribute becomes a space", () => {
    expect(snipToJsx({ componentHtml: '<p\nclass="x" style="color: red">y</p>' })).toContain('<p className="x" style="color: red">y</p>');
  });
});

describe("spacing steps", () => {
  test.each([
    ["0px", "0"], ["-0px", "0"], ["0.0px", "0"], ["1px", "px"], ["2px", "0.5"], ["16px", "4"], [" 96px ", "24"],
    ["08px", "2"], ["13.5px", "[13.5px]"], ["-8px", "[-8px]"], ["100px", "[100px]"], ["4.0px", "1"],
    ["0", null], ["1rem", null], ["px", null], ["1 px", null], ["+4px", null],
  ])("%j", (value, want) => {
    expect(pxToSpacing(value)).toBe(want);
  });
});

describe("declarations to utility classes", () => {
  test.each([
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
    ["border", "1px solid red", "border border-[1px_solid_red]"], ["border", "0px none rgb(0, 0, 0)", null], ["border", "none", null],
    ["box-shadow", "none", null], ["box-shadow", "0 1px 2px red", "shadow-[0_1px_2px_red]"],
    ["overflow", "hidden", "overflow-hidden"], ["overflow", "auto", null], ["cursor", "pointer", "cursor-pointer"],
    ["opacity", "1", null], ["opacity", "0.5", "opacity-[0.5]"],
    ["display", "  inherit ", null], ["font-size", "normal", null], ["width", "", null], ["z-index", "10", null],
    ["display", "Flex", null],
  ])("%s: %j", (property, value, want) => {
    expect(cssToTailwind(property, value)).toBe(want);
  });
});

describe("utility-class export", () => {
  test("no markup gives the empty text", () => {
    expect(snipToTailwind({ componentCss: ".ql-1 { color: red; }" })).toBe("");
    expect(snipToTailwind({ componentHtml: "<script>x</script>" })).toBe("");
  });

  test("generated classes become utilities", () => {
    const css = [
      ".ql-1 { display: flex; padding: 8px 16px; color: rgb(17, 24, 39); background-color: rgba(0, 0, 0, 0) }",
      ".ql-1 { display: flex; gap: 8px }",
      ".card .ql-2 { font-weight: 700; no-colon; COLOR : red }",
      ".ql-4:hover { border: 1px solid red }",
      ".ql-4:focus { opacity: 0.5 }",
      ".ql-7 { z-index: 3 }",
    ].join("\n");
    const html = '<div class="ql-1 card"><b class="ql-2">x</b><i class="ql-4">y</i>' +
      '<span class="ql-7 card">z</span><span class="ql-7">w</span><em class="ql-9  other">v</em>' +
      "<u class='ql-1'>single</u><p data-class=\"ql-1\">d</p></div>";
    expect(snipToTailwind({ componentHtml: html, componentCss: css })).toBe(
      '<div class="flex py-2 px-4 text-[rgb(17,_24,_39)] gap-2 card"><b class="font-bold text-[red]">x</b>' +
        '<i class="hover:border border-[1px_solid_red] focus:opacity-[0.5]">y</i>' +
        '<span class="card">z</span><span >w</span><em class="other">v</em>' +
        "<u class='ql-1'>single</u><p data-class=\"ql-1\">d</p></div>",
    );
  });

  test("CSS is neutralised before it is read", () => {
    expect(snipToTailwind({ componentHtml: '<p class="ql-1">x</p>', componentCss: ".ql-1 { width: expression(1) }" }))
      .toBe('<p class="w-[/*_blocked_*/(1)]">x</p>');
  });
});
