// Recognition tables, shared by the unit tests and the in-webview run: the
// recognisers lean on the engine's regular expressions, number printing and
// date formatting.
import { fixed, type LogicCase } from "./logicCase";
import { parseColorValue, parseEpochTimestamp, recognizeValue } from "./values";

// [text, source domain, hex, rgb, hsl, cssColor, alpha]
export const colourTable: ReadonlyArray<[string, string | undefined, string, string, string, string, number]> = [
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

// [text, unit, ms, iso]
export const timestampTable: ReadonlyArray<readonly [string, "s" | "ms", number, string]> = [
  ["1700000000", "s", 1_700_000_000_000, "2023-11-14T22:13:20.000Z"],
  [" 1700000000000 ", "ms", 1_700_000_000_000, "2023-11-14T22:13:20.000Z"],
  ["1000000000", "s", 1_000_000_000_000, "2001-09-09T01:46:40.000Z"],
  ["4102444800", "s", 4_102_444_800_000, "2100-01-01T00:00:00.000Z"],
  ["4102444800000", "ms", 4_102_444_800_000, "2100-01-01T00:00:00.000Z"],
];

// [text, source domain, kind or null]
export const recognitionTable: ReadonlyArray<readonly [string, string | undefined, string | null]> = [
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
];

const localOptions: Intl.DateTimeFormatOptions = {
  year: "numeric", month: "short", day: "numeric", hour: "2-digit", minute: "2-digit", second: "2-digit",
};

export const valueCases: LogicCase[] = [
  ...colourTable.map(([text, domain, hex, rgb, hsl, cssColor, alpha]) =>
    fixed(`parseColorValue(${JSON.stringify(text)}, ${JSON.stringify(domain)})`, () => parseColorValue(text, domain),
      { kind: "color", hex, rgb, hsl, cssColor, alpha })),
  ...timestampTable.map(([text, unit, ms, iso]): LogicCase => ({
    name: `parseEpochTimestamp(${JSON.stringify(text)})`,
    actual: () => parseEpochTimestamp(text),
    expected: () => ({ kind: "timestamp", raw: text.trim(), unit, ms, iso, local: new Date(ms).toLocaleString(undefined, localOptions) }),
  })),
  ...recognitionTable.map(([text, domain, kind]) =>
    fixed(`recognizeValue(${JSON.stringify(text)}, ${JSON.stringify(domain)})`, () => recognizeValue(text, domain)?.kind ?? null, kind)),
  fixed("an exp beyond representable dates has no expiry text", () => {
    const part = (json: string) => btoa(json).replace(/=+$/, "").replace(/\+/g, "-").replace(/\//g, "_");
    const value = recognizeValue(`${part('{"alg":"none"}')}.${part('{"exp":1e400}')}.c2lnbmF0dXJl`);
    return value?.kind === "jwt" ? [value.expiresAt, value.isExpired] : value;
  }, [null, false]),
];
