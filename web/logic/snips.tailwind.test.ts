// The utility-class export judged by the Tailwind compiler: the markup it
// writes is compiled as a project would compile it, and the generated CSS
// must declare every captured property with its value, under its variant.
import postcss from "postcss";
import type { Rule } from "postcss";
import tailwindcss from "tailwindcss";
import { describe, expect, it } from "vitest";
import { cssToTailwind, snipToTailwind } from "./snips";

interface Declared {
  variant: string;
  property: string;
  value: string;
}

/** Compiles the markup's classes; returns every declaration with the variant of its rule (custom properties resolved). */
async function compile(markup: string): Promise<Declared[]> {
  const result = await postcss([tailwindcss({ content: [{ raw: markup, extension: "html" }], corePlugins: { preflight: false } })]).process(
    "@tailwind utilities;",
    { from: undefined },
  );
  const declared: Declared[] = [];
  result.root.walkRules((rule: Rule) => {
    const variant = /:hover\b/.test(rule.selector) ? "hover" : /:focus\b/.test(rule.selector) ? "focus" : "";
    const custom = new Map<string, string>();
    rule.walkDecls((decl) => {
      if (decl.prop.startsWith("--")) custom.set(decl.prop, decl.value);
    });
    const resolve = (value: string): string =>
      value.replace(/var\((--[\w-]+)(?:,\s*([^()]*(?:\([^()]*\))?[^()]*))?\)/g, (_w, name: string, fallback?: string) =>
        resolve(custom.get(name) ?? fallback ?? ""),
      );
    rule.walkDecls((decl) => {
      if (!decl.prop.startsWith("--")) declared.push({ variant, property: decl.prop, value: resolve(decl.value) });
    });
  });
  return declared;
}

const namedColours: Readonly<Record<string, string>> = { red: "255,0,0,1", white: "255,255,255,1", black: "0,0,0,1" };

/** One spelling per value: colours as "r,g,b,a", rem as px, no space after commas, "0" for zero lengths. */
function normalise(value: string): string {
  return value
    .replace(/#([0-9a-f]{3}|[0-9a-f]{6})\b/gi, (_w, hex: string) => {
      const full = hex.length === 3 ? [...hex].map((c) => c + c).join("") : hex;
      return `rgb(${parseInt(full.slice(0, 2), 16)} ${parseInt(full.slice(2, 4), 16)} ${parseInt(full.slice(4, 6), 16)})`;
    })
    .replace(/\brgba?\(([^()]*)\)/g, (_w, inside: string) => {
      const parts = inside.split(/[\s,/]+/).filter(Boolean);
      return `rgba(${[...parts.slice(0, 3), parts[3] ?? "1"].join(",")})`;
    })
    .replace(/\b(red|white|black)\b/g, (name) => `rgba(${namedColours[name]})`)
    .replace(/(\d*\.?\d+)rem\b/g, (_w, n: string) => `${Number(n) * 16}px`)
    .replace(/\b0px\b/g, "0")
    .replace(/\s*,\s*/g, ",")
    .replace(/\s+/g, " ")
    .trim();
}

/** A declaration as the longhands a browser reads it as, for padding and margin. */
function longhands(property: string, value: string): Array<[string, string]> {
  if (property !== "padding" && property !== "margin") return [[property, value]];
  const v = value.split(/\s+/);
  const [top, right = top, bottom = top, left = right] = v;
  return [[`${property}-top`, top!], [`${property}-right`, right], [`${property}-bottom`, bottom], [`${property}-left`, left]];
}

function declaresAll(declared: Declared[], wanted: Declared[]): string[] {
  const have = declared.flatMap((d) => longhands(d.property, d.value).map(([p, v]) => `${d.variant}|${p}|${normalise(v)}`));
  const missing: string[] = [];
  for (const w of wanted) {
    for (const [p, v] of longhands(w.property, w.value)) {
      const key = `${w.variant}|${p}|${normalise(v)}`;
      // A shadow is the last of the layers the compiler writes.
      const found = p === "box-shadow" ? have.some((h) => h.startsWith(`${w.variant}|${p}|`) && h.endsWith(normalise(v))) : have.includes(key);
      if (!found) missing.push(key);
    }
  }
  return missing;
}

const capturedRules: ReadonlyArray<{ selector: string; variant: string; declarations: ReadonlyArray<[string, string]> }> = [
  {
    selector: ".ql-1",
    variant: "",
    declarations: [
      ["display", "flex"], ["border", "1px solid rgb(229, 231, 235)"], ["padding", "8px 16px"], ["margin", "0px 4px"],
      ["color", "rgb(17, 24, 39)"], ["background-color", "rgb(255, 255, 255)"], ["font-size", "14px"], ["font-weight", "600"],
      ["border-radius", "8px"], ["box-shadow", "rgba(0, 0, 0, 0.1) 0px 1px 2px 0px"], ["opacity", "0.9"], ["width", "240px"],
      ["max-width", "600px"], ["gap", "12px"],
    ],
  },
  { selector: ".ql-1:hover", variant: "hover", declarations: [["border", "2px solid red"], ["padding", "4px 10px"], ["background-color", "rgb(243, 244, 246)"]] },
  { selector: ".ql-2:focus", variant: "focus", declarations: [["border", "1px solid rgb(37, 99, 235)"], ["margin", "4px 8px"], ["color", "#1d4ed8"]] },
];

describe("the utility-class export compiled by Tailwind", () => {
  it("declares every captured property and value under its variant", async () => {
    const css = capturedRules.map((r) => `${r.selector} { ${r.declarations.map(([p, v]) => `${p}: ${v}`).join("; ")} }`).join("\n");
    const markup = snipToTailwind({ componentHtml: '<div class="ql-1"><button class="ql-2">Go</button></div>', componentCss: css });
    const wanted = capturedRules.flatMap((r) =>
      r.declarations.filter(([p, v]) => cssToTailwind(p, v) !== null).map(([property, value]) => ({ variant: r.variant, property, value })),
    );
    expect(wanted.length).toBeGreaterThan(15);
    expect(declaresAll(await compile(markup), wanted)).toEqual([]);
  }, 60_000);

  it("is a judge that sees the faults of a border class or a variant on one class only", async () => {
    const broken = await compile('<div class="border border-[1px_solid_red] hover:py-2 px-4"></div>');
    expect(
      declaresAll(broken, [
        { variant: "", property: "border", value: "1px solid red" },
        { variant: "hover", property: "padding", value: "8px 16px" },
      ]),
    ).toEqual(["|border|1px solid rgba(255,0,0,1)", "hover|padding-right|16px", "hover|padding-left|16px"]);
  }, 60_000);
});
