import { describe, expect, test, vi } from "vitest";
import {
  clampChannel,
  colorToolDomains,
  hslToRgb,
  isColorToolDomain,
  parseColorValue,
  parseEpochTimestamp,
  parseJwtToken,
  recognizeValue,
  rgbToHex,
  rgbToHsl,
} from "./values";
import { colourTable, recognitionTable, timestampTable, valueCases } from "./values.cases";

function b64url(value: unknown): string {
  return Buffer.from(typeof value === "string" ? value : JSON.stringify(value)).toString("base64url");
}
function token(payload: unknown, header: unknown = { alg: "HS256", typ: "JWT" }): string {
  return `${b64url(header)}.${b64url(payload)}.c2lnbmF0dXJlLWJ5dGVz`;
}

describe("colours", () => {
  test.each(colourTable)("%j from %j", (text, domain, hex, rgb, hsl, cssColor, alpha) => {
    expect(parseColorValue(text, domain)).toEqual({ kind: "color", hex, rgb, hsl, cssColor, alpha });
  });

  test("an alpha that is no number leaves the colour in its opaque forms", () => {
    const value = parseColorValue("rgba(1, 2, 3, .)");
    expect(value).toMatchObject({ rgb: "rgb(1, 2, 3)", hsl: "hsl(210, 50%, 1%)", cssColor: "#010203" });
    expect(value?.alpha).toBeNaN();
  });

  test.each([
    ["rgb(300, 0, 0)"], ["hsl(120, 150%, 50%)"], ["hsl(120, 50%, 101%)"], ["decade"], ["123456"], ["abcdef"],
    ["#12345"], ["#ggg"], [""], ["   "], [`rgb(1,${" ".repeat(40)}2, 3)`], ["red"], ["1234567"],
  ])("%j is no colour", (text) => {
    expect(parseColorValue(text, "app:Terminal")).toBeNull();
  });

  test("a 48-character colour is read, a 49-character one is not", () => {
    const padded = (n: number) => `rgb(1,${" ".repeat(n - 11)}2, 3)`;
    expect(padded(48)).toHaveLength(48);
    expect(parseColorValue(padded(48))?.hex).toBe("#010203");
    expect(parseColorValue(padded(49))).toBeNull();
  });

  test("colour tool domains", () => {
    expect(colorToolDomains).toHaveLength(15);
    for (const domain of ["coolors.co", "WWW.Figma.com", " app.canva.com ", "m3.material.io", "www.dribbble.com"]) {
      expect(isColorToolDomain(domain)).toBe(true);
    }
    for (const domain of ["", "www.", undefined, null, "app:Coolors", "notcoolors.co", "coolors.co.evil.com", "terminal:figma.com"]) {
      expect(isColorToolDomain(domain)).toBe(false);
    }
  });

  test("helpers round half up", () => {
    expect([clampChannel(-3), clampChannel(127.5), clampChannel(-0.5), clampChannel(300)]).toEqual([0, 128, 0, 255]);
    expect(rgbToHex(255.4, 0.5, 16)).toBe("#FF0110");
    expect(rgbToHsl(255, 255, 0)).toEqual({ h: 60, s: 100, l: 50 });
    expect(rgbToHsl(0, 0, 255)).toEqual({ h: 240, s: 100, l: 50 });
    expect(rgbToHsl(255, 0, 1)).toEqual({ h: 360, s: 100, l: 50 });
    expect(hslToRgb(0, 100, 50)).toEqual({ r: 255, g: 0, b: 0 });
    expect(hslToRgb(-120, 200, -5)).toEqual({ r: 0, g: 0, b: 0 });
    expect(hslToRgb(300, 100, 50)).toEqual({ r: 255, g: 0, b: 255 });
  });
});

describe("timestamps", () => {
  test.each(timestampTable)("%j", (text, unit, ms, iso) => {
    const value = parseEpochTimestamp(text);
    expect(value).toMatchObject({ kind: "timestamp", raw: text.trim(), unit, ms, iso });
    expect(value?.local).toBe(
      new Date(ms).toLocaleString(undefined, {
        year: "numeric", month: "short", day: "numeric", hour: "2-digit", minute: "2-digit", second: "2-digit",
      }),
    );
  });

  test("the local form is written only when read: recognising a timestamp sets up no date formatting", async () => {
    vi.resetModules();
    const fresh = await import("./values");
    const Real = Intl.DateTimeFormat;
    let made = 0;
    Intl.DateTimeFormat = class extends Real {
      constructor(...args: ConstructorParameters<typeof Real>) {
        super(...args);
        made += 1;
      }
    } as typeof Real;
    try {
      const value = fresh.recognizeValue("1767225600");
      expect(value).toMatchObject({ kind: "timestamp", ms: 1_767_225_600_000 });
      expect(made).toBe(0);
      expect(JSON.parse(JSON.stringify(value)).local).toBe(
        new Date(1_767_225_600_000).toLocaleString(undefined, {
          year: "numeric", month: "short", day: "numeric", hour: "2-digit", minute: "2-digit", second: "2-digit",
        }),
      );
      expect(made).toBe(1);
    } finally {
      Intl.DateTimeFormat = Real;
    }
  });

  test.each([["0999999999"], ["4102444801"], ["4102444800001"], ["99999999999"], ["170000000000"], ["17000000000000"], ["1.70000000"], ["１７００００００００"]])(
    "%j is no timestamp", (text) => {
      expect(parseEpochTimestamp(text)).toBeNull();
    });
});

describe("tokens", () => {
  const now = Date.parse("2025-01-01T00:00:00Z");

  test("header, payload and expiry", () => {
    expect(parseJwtToken(token({ sub: "u1", exp: 1_700_000_000 }), now)).toEqual({
      kind: "jwt", header: { alg: "HS256", typ: "JWT" }, payload: { sub: "u1", exp: 1_700_000_000 },
      expiresAt: "2023-11-14T22:13:20.000Z", isExpired: true,
    });
    expect(parseJwtToken(token({ exp: 1_900_000_000.5 }), now)).toMatchObject({ expiresAt: "2030-03-17T17:46:40.500Z", isExpired: false });
  });

  test("no numeric exp gives no expiry", () => {
    expect(parseJwtToken(token({ sub: "u1" }))).toMatchObject({ expiresAt: null, isExpired: null });
    expect(parseJwtToken(token({ exp: "1700000000" }))).toMatchObject({ expiresAt: null, isExpired: null });
  });

  test("an exp beyond representable dates has no expiry text and still returns", () => {
    const infinite = `${b64url({ alg: "none" })}.${b64url('{"exp":1e400}')}.c2lnbmF0dXJl`;
    expect(parseJwtToken(infinite, now)).toMatchObject({ payload: { exp: Infinity }, expiresAt: null, isExpired: false });
    expect(parseJwtToken(token({ exp: 9e12 }), now)).toMatchObject({ expiresAt: null, isExpired: false });
    expect(parseJwtToken(token({ exp: -9e12 }), now)).toMatchObject({ expiresAt: null, isExpired: true });
    expect(parseJwtToken(token({ exp: 8.64e12 }), now)).toMatchObject({ expiresAt: "+275760-09-13T00:00:00.000Z" });
    expect(recognizeValue(infinite)).toMatchObject({ kind: "jwt", expiresAt: null });
  });

  test("UTF-8 in the payload is decoded", () => {
    expect(parseJwtToken(token({ name: "Zo\u00eb \ud83d\ude00" }))?.payload).toEqual({ name: "Zo\u00eb \ud83d\ude00" });
  });

  test.each([
    ["too short", "eyJhbGciOiJub25lIn0.e30.x"],
    ["two parts", `${b64url({ alg: "x" })}.${b64url({ sub: "long enough" })}`],
    ["four parts", `${token({ a: 1 })}.x`],
    ["an empty part", `${b64url({ alg: "x" })}..${b64url({ sub: "long enough" })}`],
    ["a padded part", `${b64url({ alg: "x" })}.${b64url({ sub: "long enough" })}=.sig`],
    ["an array payload", token([1, 2, 3, 4, 5])],
    ["a null payload", token("null")],
    ["a payload that is no JSON", token("not json at all")],
    ["a header that is no JSON", `eyJub3QganNvbg.${b64url({ sub: "long enough value" })}.sig`],
    ["no eyJ start", ` x${token({ a: 1 })}`],
    ["longer than 8,192", token({ pad: "x".repeat(6200) })],
  ])("%s gives null", (_name, text) => {
    expect(parseJwtToken(text)).toBeNull();
  });

  test("8,192 characters are accepted, 8,193 are not", () => {
    const base = token({ sub: "x" });
    expect(parseJwtToken(base + "A".repeat(8192 - base.length))?.kind).toBe("jwt");
    expect(parseJwtToken(base + "A".repeat(8193 - base.length))).toBeNull();
  });
});

describe("recognizeValue", () => {
  test.each(recognitionTable)("%j from %j", (text, domain, kind) => {
    const value = recognizeValue(text, domain);
    expect(value === null ? null : value.kind).toBe(kind);
  });

  test("an absent text", () => {
    expect(recognizeValue(undefined)).toBeNull();
    expect(recognizeValue(null, "coolors.co")).toBeNull();
  });

  test("a JSON document carries its conversions", () => {
    expect(recognizeValue(" [1, 2] ")).toEqual({ kind: "json", isArray: true, itemCount: 2, pretty: "[\n  1,\n  2\n]", minified: "[1,2]" });
  });
});

describe("the tables shared with the webview run", () => {
  test.each(valueCases.map((c) => [c.name, c] as const))("%s", (_name, c) => {
    expect(c.actual()).toEqual(c.expected());
  });
});

describe("hslToRgb rounding", () => {
  /** The formula in whole numbers: channels in units of 1/600,000, rounded half up. */
  function exact(h: number, s: number, l: number): [number, number, number] {
    const c = (100 - Math.abs(2 * l - 100)) * s; // units of 1/10,000
    const t = (((h % 360) + 360) % 360) % 120;
    const x = c * (60 - Math.abs(t - 60)); // units of 1/600,000
    const m = l * 6000 - c * 30;
    const sector = Math.floor((((h % 360) + 360) % 360) / 60);
    const parts = [[c * 60, x, 0], [x, c * 60, 0], [0, c * 60, x], [0, x, c * 60], [x, 0, c * 60], [c * 60, 0, x]][sector]!;
    return parts.map((v) => Math.floor(((v + m) * 255 * 2 + 600_000) / 1_200_000)) as [number, number, number];
  }

  test("rounds exact halves up, as the formula does in whole numbers", () => {
    expect(hslToRgb(10, 100, 50)).toEqual({ r: 255, g: 43, b: 0 });
    const wrong: string[] = [];
    for (let h = 0; h < 360; h += 7) {
      for (let s = 0; s <= 100; s += 9) {
        for (let l = 0; l <= 100; l += 9) {
          const { r, g, b } = hslToRgb(h, s, l);
          const want = exact(h, s, l);
          if (r !== want[0] || g !== want[1] || b !== want[2]) wrong.push(`hsl(${h}, ${s}%, ${l}%)`);
        }
      }
    }
    expect(wrong).toEqual([]);
  });
});
