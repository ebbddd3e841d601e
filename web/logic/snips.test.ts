import ts from "typescript";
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
import { cssNeutralising, htmlSanitizing, snipCases, spacingSteps, utilityClasses } from "./snips.cases";

describe("HTML sanitising", () => {
  test.each(htmlSanitizing)("%j", (html, want) => {
    expect(sanitizeSnipHtml(html)).toBe(want);
  });

  test("absent input", () => {
    expect(sanitizeSnipHtml(undefined)).toBe("");
    expect(sanitizeSnipCss(null)).toBe("");
  });
});

describe("CSS neutralising", () => {
  test.each(cssNeutralising)("%j", (css, want) => {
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

  // Compiles the exported module and renders it with a recording stand-in for
  // the React runtime: what a developer who pastes the export would run.
  function renderJsxModule(source: string): unknown {
    const { outputText, diagnostics } = ts.transpileModule(source, {
      fileName: "Snip.jsx",
      reportDiagnostics: true,
      compilerOptions: { jsx: ts.JsxEmit.React, module: ts.ModuleKind.CommonJS, allowJs: true },
    });
    expect(diagnostics?.map((d) => ts.flattenDiagnosticMessageText(d.messageText, "\n")) ?? []).toEqual([]);
    const React = {
      Fragment: "#fragment",
      createElement: (type: unknown, props: unknown, ...children: unknown[]) => ({ type, ...(props ? { props } : {}), children }),
    };
    const exports: Record<string, () => unknown> = {};
    new Function("exports", "React", outputText)(exports, React);
    return exports.SnippedComponent!();
  }

  test("the exported module compiles and carries the CSS text unchanged", () => {
    for (const css of ['.ql-1::before { content: "\\201C"; }', ".ql-1 { font: a\\`}; x: `${y}\\\\`; }"]) {
      const tree = renderJsxModule(snipToJsx({ componentCss: css }));
      expect(tree).toEqual({ type: "#fragment", children: [{ type: "style", children: [`\n${css}\n      `] }] });
    }
  });

  test("braces and comment ends in the markup stay text", () => {
    const html = "<p title=\"{a}\">{alert(1)}<!-- x */}{alert(2)}{/* --></p>";
    const tree = renderJsxModule(snipToJsx({ componentHtml: html }));
    expect(tree).toEqual({
      type: "#fragment",
      children: [{ type: "style", children: ["\n\n      "] }, { type: "p", props: { title: "{a}" }, children: ["{alert(1)}"] }],
    });
  });

  test("a new-line before an attribute becomes a space", () => {
    expect(snipToJsx({ componentHtml: '<p\nclass="x" style="color: red">y</p>' })).toContain('<p className="x" style="color: red">y</p>');
  });
});

describe("spacing steps", () => {
  test.each(spacingSteps)("%j", (value, want) => {
    expect(pxToSpacing(value)).toBe(want);
  });
});

describe("declarations to utility classes", () => {
  test.each(utilityClasses)("%s: %j", (property, value, want) => {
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
      ".ql-4:hover { border: 1px solid red; padding: 4px 8px }",
      ".ql-4:focus { opacity: 0.5 }",
      ".ql-7 { z-index: 3 }",
    ].join("\n");
    const html = '<div class="ql-1 card"><b class="ql-2">x</b><i class="ql-4">y</i>' +
      '<span class="ql-7 card">z</span><span class="ql-7">w</span><em class="ql-9  other">v</em>' +
      "<u class='ql-1'>single</u><p data-class=\"ql-1\">d</p></div>";
    expect(snipToTailwind({ componentHtml: html, componentCss: css })).toBe(
      '<div class="flex py-2 px-4 text-[rgb(17,_24,_39)] gap-2 card"><b class="font-bold text-[red]">x</b>' +
        '<i class="hover:[border:1px_solid_red] hover:py-1 hover:px-2 focus:opacity-[0.5]">y</i>' +
        '<span class="card">z</span><span >w</span><em class="other">v</em>' +
        "<u class='ql-1'>single</u><p data-class=\"ql-1\">d</p></div>",
    );
  });

  test("CSS is neutralised before it is read", () => {
    expect(snipToTailwind({ componentHtml: '<p class="ql-1">x</p>', componentCss: ".ql-1 { width: expression(1) }" }))
      .toBe('<p class="w-[/*_blocked_*/(1)]">x</p>');
  });
});

describe("the tables shared with the webview run", () => {
  test.each(snipCases.map((c) => [c.name, c] as const))("%s", (_name, c) => {
    expect(c.actual()).toEqual(c.expected());
  });
});
