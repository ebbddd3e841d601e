import { describe, expect, test } from "vitest";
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

function b64url(value: unknown): string {
  return Buffer.from(typeof value === "string" ? value : JSON.stringify(value)).toString("base64url");
}
function token(payload: unknown, header: unknown = { alg: "HS256", typ: "JWT" }): string {
  return `${b64url(header)}.${b64url(payload)}.c2lnbmF0dXJlLWJ5dGVz`;
}

describe("colours", () => {
  // [text, source domain, hex, rgb, hsl, cssColor, alpha]
  const colours: ReadonlyArray<[string, string | undefined, string, string, string, string, number]> = [
    ["#fff", undefined, "#FFFFFF", "rgb(255, 255, 255)", "hsl(0, 0%, 100%)", "#FFFFFF", 1],
    ["#ff000080", undefined, "#FF0000", "rgba(255, 0, 0, 0.5)", "hsla(0, 100%, 50%, 0.5)", "rgba(255, 0, 0, 0.5)", 0.5],
    ["#000000fe", undefined, "#000000", "rgb(0, 0, 0)", "hsl(0, 0%, 0%)", "#000000", 1],
    ["#f008", undefined, "#FF0000", "rgba(255, 0, 0, 0.53)", "hsla(0, 100%, 50%, 0.53)", "rgba(255, 0, 0, 0.53)", 0.53],
    ["  1e90ff  ", undefined, "#1E90FF", "rgb(30, 144, 255)", "hsl(210, 100%, 56%)", "#1E90FF", 1],
    ["decade", "coolors.co", "#DECADE", "rgb(222, 202, 222)", "hsl(300, 23%, 83%)", "#DECADE", 1],
    ["123456", "www.color.adobe.com", "#123456", "rgb(18, 52, 86)", "hsl(210, 65%, 20%)", "#123456", 1],
    ["rgb(10 20 30 / 50%)", undefined, "#0A141E", "rgba(10, 20, 30, 0.5)", "hsla(210, 50%, 8%, 0.5)", "rgba(10, 20, 30, 0.5)", 0.5],
    ["RGBA(0,0,0,1.5)", undefined, "#000000", "rgb(0, 0, 0)", "hsl(0, 0%, 0%)", "#000000", 1],
    ["rgb(007, 8, 9)", undefined, "#070809", "rgb(7, 8, 9)", "hsl(210, 13%, 3%)", "#070809", 1],
    ["rgba(1, 2, 3, 0.125)", undefined, "#010203", "rgba(1, 2, 3, 0.13)", "hsla(210, 50%, 1%, 0.13)", "rgba(1, 2, 3, 0.13)", 0.13],
    ["rgba(1, 2, 3, 0)", undefined, "#010203", "rgba(1, 2, 3, 0)", "hsla(210, 50%, 1%, 0)", "rgba(1, 2, 3, 0)", 0],
    ["hsl(-30, 100%, 50%)", undefined, "#FF0080", "rgb(255, 0, 128)", "hsl(-30, 100%, 50%)", "#FF0080", 1],
    ["hsla(120deg 50.5% 25% / 0.25)", undefined, "#206020", "rgba(32, 96, 32, 0.25)", "hsla(120, 51%, 25%, 0.25)", "rgba(32, 96, 32, 0.25)", 0.25],
    ["hsl(720, 0%, 100%)", undefined, "#FFFFFF", "rgb(255, 255, 255)", "hsl(720, 0%, 100%)", "#FFFFFF", 1],
  ];
  test.each(colours)("%j from %j", (text, domain, hex, rgb, hsl, cssColor, alpha) => {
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
  test.each([
    ["1700000000", "s", 1_700_000_000_000, "2023-11-14T22:13:20.000Z"],
    [" 1700000000000 ", "ms", 1_700_000_000_000, "2023-11-14T22:13:20.000Z"],
    ["1000000000", "s", 1_000_000_000_000, "2001-09-09T01:46:40.000Z"],
    ["4102444800", "s", 4_102_444_800_000, "2100-01-01T00:00:00.000Z"],
    ["4102444800000", "ms", 4_102_444_800_000, "2100-01-01T00:00:00.000Z"],
  ])("%j", (text, unit, ms, iso) => {
    const value = parseEpochTimestamp(text);
    expect(value).toMatchObject({ kind: "timestamp", raw: text.trim(), unit, ms, iso });
    expect(value?.local).toBe(
      new Date(ms).toLocaleString(undefined, {
        year: "numeric", month: "short", day: "numeric", hour: "2-digit", minute: "2-digit", second: "2-digit",
      }),
    );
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
  test.each([
    ["", undefined, null],
    ["#fff", undefined, "color"],
    ["1700000000", undefined, "timestamp"],
    ["[1,2]", undefined, "json"],
    ['{\n  "a": 1\n}', undefined, "json"],
    ["rgb(300, 0, 0)", undefined, null],
    ["decade", "app:Terminal", null],
    ["decade", "https://coolors.co", null],
    ["hello world", undefined, null],
    ["eyJub3QganNvbg.eyJub3QganNvbg.c2lnbmF0dXJl", undefined, null],
  ])("%j from %j", (text, domain, kind) => {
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
