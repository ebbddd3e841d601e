// Recognition of single-value clips: CSS colours, Unix timestamps, JSON Web
// Tokens and JSON documents, each described with ready-made conversions.
import { base64ToUtf8, parseJsonValue, type JsonValue } from "./transforms";

export type { JsonValue } from "./transforms";

export interface ColorValue {
  kind: "color";
  hex: string;
  rgb: string;
  hsl: string;
  cssColor: string;
  alpha: number;
}

export interface TimestampValue {
  kind: "timestamp";
  raw: string;
  ms: number;
  unit: "s" | "ms";
  iso: string;
  local: string;
}

export interface JwtValue {
  kind: "jwt";
  header: Record<string, unknown>;
  payload: Record<string, unknown>;
  expiresAt: string | null;
  isExpired: boolean | null;
}

export type RecognizedValue = ColorValue | TimestampValue | JwtValue | JsonValue;

export const colorToolDomains: readonly string[] = [
  "coolors.co",
  "color.adobe.com",
  "figma.com",
  "colorhunt.co",
  "canva.com",
  "realtimecolors.com",
  "uicolors.app",
  "htmlcolorcodes.com",
  "colorhexa.com",
  "colormind.io",
  "paletton.com",
  "tailwindcss.com",
  "material.io",
  "radix-ui.com",
  "dribbble.com",
];

/** True for the domain of a colour-palette or design site, or any subdomain of one. */
export function isColorToolDomain(sourceDomain?: string | null): boolean {
  let domain = (typeof sourceDomain === "string" ? sourceDomain : "").trim().toLowerCase();
  if (domain.startsWith("www.")) domain = domain.slice(4);
  if (domain === "") return false;
  return colorToolDomains.some((entry) => domain === entry || domain.endsWith("." + entry));
}

/** Rounds half up (towards positive infinity) and limits to 0 to 255. */
export function clampChannel(value: number): number {
  return Math.min(255, Math.max(0, Math.round(value)));
}

function hexByte(value: number): string {
  return clampChannel(value).toString(16).padStart(2, "0");
}

export function rgbToHex(r: number, g: number, b: number): string {
  return ("#" + hexByte(r) + hexByte(g) + hexByte(b)).toUpperCase();
}

export function rgbToHsl(r: number, g: number, b: number): { h: number; s: number; l: number } {
  const R = r / 255;
  const G = g / 255;
  const B = b / 255;
  const max = Math.max(R, G, B);
  const min = Math.min(R, G, B);
  const d = max - min;
  const L = (max + min) / 2;
  let H = 0;
  let S = 0;
  if (d !== 0) {
    S = d / (1 - Math.abs(2 * L - 1));
    if (max === R) H = ((G - B) / d + (G < B ? 6 : 0)) * 60;
    else if (max === G) H = ((B - R) / d + 2) * 60;
    else H = ((R - G) / d + 4) * 60;
  }
  return { h: Math.round(H), s: Math.round(S * 100), l: Math.round(L * 100) };
}

export function hslToRgb(h: number, s: number, l: number): { r: number; g: number; b: number } {
  const S = Math.min(100, Math.max(0, s)) / 100;
  const L = Math.min(100, Math.max(0, l)) / 100;
  const H = ((h % 360) + 360) % 360;
  const C = (1 - Math.abs(2 * L - 1)) * S;
  const X = C * (1 - Math.abs(((H / 60) % 2) - 1));
  const m = L - C / 2;
  let rgb: [number, number, number];
  if (H < 60) rgb = [C, X, 0];
  else if (H < 120) rgb = [X, C, 0];
  else if (H < 180) rgb = [0, C, X];
  else if (H < 240) rgb = [0, X, C];
  else if (H < 300) rgb = [X, 0, C];
  else rgb = [C, 0, X];
  // Floating point leaves some exact halves a hair below (42.5 as
  // 42.49999999999999), which would round down. For whole-number inputs the
  // channels are multiples of 1/40,000, so a millionth up lands every exact
  // half above it and moves no other value across a rounding boundary.
  const [r, g, b] = rgb.map((v) => clampChannel((v + m) * 255 + 1e-6)) as [number, number, number];
  return { r, g, b };
}

function roundTwo(value: number): number {
  return Math.round(value * 100) / 100;
}

// The alpha part of the functional forms: a number or a percentage, rounded to
// two decimals and limited to 0 to 1. Text that is no number stays NaN.
function readAlpha(text: string | undefined): number {
  if (text === undefined) return 1;
  const value = text.endsWith("%") ? Number(text.slice(0, -1)) / 100 : Number(text);
  return Math.min(1, Math.max(0, roundTwo(value)));
}

function colorValue(r: number, g: number, b: number, alpha: number, hsl: { h: number; s: number; l: number }): ColorValue {
  const hex = rgbToHex(r, g, b);
  const translucent = alpha < 1;
  return {
    kind: "color",
    hex,
    rgb: translucent ? `rgba(${r}, ${g}, ${b}, ${alpha})` : `rgb(${r}, ${g}, ${b})`,
    hsl: translucent ? `hsla(${hsl.h}, ${hsl.s}%, ${hsl.l}%, ${alpha})` : `hsl(${hsl.h}, ${hsl.s}%, ${hsl.l}%)`,
    cssColor: translucent ? `rgba(${r}, ${g}, ${b}, ${alpha})` : hex,
    alpha,
  };
}

const HEX_COLOR = /^#([0-9a-fA-F]{3}|[0-9a-fA-F]{4}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/;
const RGB_COLOR = /^rgba?\(\s*(\d{1,3})\s*[,\s]\s*(\d{1,3})\s*[,\s]\s*(\d{1,3})(?:\s*[,/]\s*([0-9.]+%?))?\s*\)$/i;
const HSL_COLOR = /^hsla?\(\s*(-?\d+(?:\.\d+)?)\s*(?:deg)?\s*[,\s]\s*(\d+(?:\.\d+)?)%\s*[,\s]\s*(\d+(?:\.\d+)?)%(?:\s*[,/]\s*([0-9.]+%?))?\s*\)$/i;

function parseHexDigits(digits: string): ColorValue {
  const full = digits.length <= 4 ? [...digits].map((d) => d + d).join("") : digits;
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(full.slice(i, i + 2), 16)) as [number, number, number];
  const alpha = full.length === 8 ? roundTwo(parseInt(full.slice(6, 8), 16) / 255) : 1;
  return colorValue(r, g, b, alpha, rgbToHsl(r, g, b));
}

/** A CSS colour in hex (with or without "#"), rgb() or hsl() notation. */
export function parseColorValue(text: string, sourceDomain?: string | null): ColorValue | null {
  const t = text.trim();
  if (t === "" || t.length > 48) return null;

  const hex = HEX_COLOR.exec(t);
  if (hex) return parseHexDigits(hex[1]!);
  if (/^[0-9a-fA-F]{6}$/.test(t) && ((/\d/.test(t) && /[a-fA-F]/.test(t)) || isColorToolDomain(sourceDomain))) {
    return parseHexDigits(t);
  }

  const rgb = RGB_COLOR.exec(t);
  if (rgb) {
    const [r, g, b] = [rgb[1], rgb[2], rgb[3]].map(Number) as [number, number, number];
    if (r > 255 || g > 255 || b > 255) return null;
    return colorValue(r, g, b, readAlpha(rgb[4]), rgbToHsl(r, g, b));
  }

  const hsl = HSL_COLOR.exec(t);
  if (hsl) {
    const [h, s, l] = [hsl[1], hsl[2], hsl[3]].map(Number) as [number, number, number];
    if (s > 100 || l > 100) return null;
    const { r, g, b } = hslToRgb(h, s, l);
    return colorValue(r, g, b, readAlpha(hsl[4]), { h: Math.round(h), s: Math.round(s), l: Math.round(l) });
  }
  return null;
}

const MIN_TIMESTAMP_MS = 1_000_000_000_000;
const MAX_TIMESTAMP_MS = 4_102_444_800_000;

let localFormat: Intl.DateTimeFormat | undefined;

function formatLocal(ms: number): string {
  localFormat ??= new Intl.DateTimeFormat(undefined, {
    year: "numeric",
    month: "short",
    day: "numeric",
    hour: "2-digit",
    minute: "2-digit",
    second: "2-digit",
  });
  return localFormat.format(ms);
}

/** Ten digits of seconds or thirteen of milliseconds, between late 2001 and 2100. */
export function parseEpochTimestamp(text: string): TimestampValue | null {
  const t = text.trim();
  if (!/^(?:\d{10}|\d{13})$/.test(t)) return null;
  const unit = t.length === 13 ? "ms" : "s";
  const ms = unit === "ms" ? Number(t) : Number(t) * 1000;
  if (ms < MIN_TIMESTAMP_MS || ms > MAX_TIMESTAMP_MS) return null;
  return {
    kind: "timestamp",
    raw: t,
    ms,
    unit,
    iso: new Date(ms).toISOString(),
    // The local form is written when first read: the first use of the
    // engine's date formatting loads its locale and time zone data, some
    // 10 ms, and a card shows only the value's kind.
    get local() {
      return formatLocal(ms);
    },
  };
}

/** Decodes one Base64url part of a token into a JSON object, or gives null. */
export function decodeJwtPart(part: string): Record<string, unknown> | null {
  let b64 = part.replace(/-/g, "+").replace(/_/g, "/");
  while (b64.length % 4 !== 0) b64 += "=";
  try {
    const value: unknown = JSON.parse(base64ToUtf8(b64));
    return typeof value === "object" && value !== null && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : null;
  } catch {
    return null;
  }
}

/**
 * A JSON Web Token with its decoded header and payload. The signature is not
 * checked. An expiry too far from the epoch for a date (JSON can even give an
 * infinite one) has no expiry text, but is still compared with the clock.
 */
export function parseJwtToken(text: string, now: number = Date.now()): JwtValue | null {
  const t = text.trim();
  if (!t.startsWith("eyJ") || t.length < 30 || t.length > 8192) return null;
  const parts = t.split(".");
  if (parts.length !== 3 || !parts.every((p) => /^[A-Za-z0-9_-]+$/.test(p))) return null;
  const header = decodeJwtPart(parts[0]!);
  const payload = decodeJwtPart(parts[1]!);
  if (header === null || payload === null) return null;
  let expiresAt: string | null = null;
  let isExpired: boolean | null = null;
  if (typeof payload.exp === "number") {
    const expiry = payload.exp * 1000;
    const date = new Date(expiry);
    expiresAt = Number.isNaN(date.getTime()) ? null : date.toISOString();
    isExpired = expiry < now;
  }
  return { kind: "jwt", header, payload, expiresAt, isExpired };
}

/** Tries the colour, timestamp, token and JSON recognisers in this order. */
export function recognizeValue(text: string | null | undefined, sourceDomain?: string | null): RecognizedValue | null {
  if (typeof text !== "string" || text === "") return null;
  return parseColorValue(text, sourceDomain) ?? parseEpochTimestamp(text) ?? parseJwtToken(text) ?? parseJsonValue(text);
}
