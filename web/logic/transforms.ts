// Text transforms of the picker's transform bar, the choice of transforms that
// fit a text, and the JSON document test shared with value recognition.

import { messageOf } from "./errorMessage";

export type TransformGroup = "case" | "lines" | "dev";

export interface TextTransform {
  id: TransformId;
  label: string;
  group: TransformGroup;
}

export type TransformId =
  | "uppercase" | "lowercase" | "titlecase" | "camelcase" | "snakecase" | "kebabcase"
  | "trim_clean" | "dedupe_lines" | "sort_lines"
  | "json_pretty" | "json_minify" | "url_encode" | "url_decode" | "base64_encode" | "base64_decode";

export type TransformResult = { ok: true; result: string } | { ok: false; error: string };

export interface JsonValue {
  kind: "json";
  isArray: boolean;
  itemCount: number;
  pretty: string;
  minified: string;
}

export const textTransforms: readonly TextTransform[] = [
  { id: "uppercase", label: "UPPERCASE", group: "case" },
  { id: "lowercase", label: "lowercase", group: "case" },
  { id: "titlecase", label: "Title Case", group: "case" },
  { id: "camelcase", label: "camelCase", group: "case" },
  { id: "snakecase", label: "snake_case", group: "case" },
  { id: "kebabcase", label: "kebab-case", group: "case" },
  { id: "trim_clean", label: "Trim & Clean Spaces", group: "lines" },
  { id: "dedupe_lines", label: "Remove Duplicate Lines", group: "lines" },
  { id: "sort_lines", label: "Sort Lines A \u2192 Z", group: "lines" },
  { id: "json_pretty", label: "Pretty-Print JSON", group: "dev" },
  { id: "json_minify", label: "Minify JSON", group: "dev" },
  { id: "url_encode", label: "URL Encode", group: "dev" },
  { id: "url_decode", label: "URL Decode", group: "dev" },
  { id: "base64_encode", label: "Base64 Encode", group: "dev" },
  { id: "base64_decode", label: "Base64 Decode", group: "dev" },
];

/** Splits an identifier-like text into words at case changes, underscores, hyphens and white space. */
export function splitWords(text: string): string[] {
  return text
    .replace(/([a-z0-9])([A-Z])/g, "$1 $2")
    .replace(/[_\-]+/g, " ")
    .trim()
    .split(/\s+/)
    .filter((word) => word.length > 0);
}

function capitalize(word: string): string {
  return word.charAt(0).toUpperCase() + word.slice(1).toLowerCase();
}

function splitLines(text: string): string[] {
  return text.split(/\r?\n/);
}

const BYTE_CHUNK = 0x2000;

function bytesToBinaryString(bytes: Uint8Array): string {
  let out = "";
  for (let i = 0; i < bytes.length; i += BYTE_CHUNK) {
    out += String.fromCharCode(...bytes.subarray(i, i + BYTE_CHUNK));
  }
  return out;
}

/** Standard padded Base64 of the text's UTF-8 bytes (a lone surrogate becomes U+FFFD). */
export function utf8ToBase64(text: string): string {
  return btoa(bytesToBinaryString(new TextEncoder().encode(text)));
}

/**
 * Decodes Base64 with the web platform's forgiving decoder (white space
 * ignored, padding optional) and reads the bytes as UTF-8, replacing invalid
 * sequences and dropping a leading byte-order mark. Throws on text that is
 * not Base64.
 */
export function base64ToUtf8(text: string): string {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return new TextDecoder().decode(bytes);
}

/** True when the text holds a percent escape and decoding it succeeds and changes it. */
export function looksPercentEncoded(text: string): boolean {
  if (!/%[0-9a-fA-F]{2}/.test(text)) return false;
  try {
    return decodeURIComponent(text) !== text;
  } catch {
    return false;
  }
}

/** True for padded standard Base64 of at least 8 characters that decodes to readable text. */
export function looksLikeBase64(text: string): boolean {
  const t = text.trim();
  if (t.length < 8 || t.length % 4 !== 0 || !/^[A-Za-z0-9+/]+={0,2}$/.test(t)) return false;
  try {
    const decoded = base64ToUtf8(t);
    return decoded.length > 0 && !/[\x00-\x08\x0E-\x1F\uFFFD]/.test(decoded);
  } catch {
    return false;
  }
}

/** The JSON document test: an object or array of 2 to 100,000 characters, re-serialised. */
export function parseJsonValue(text: string): JsonValue | null {
  const t = text.trim();
  if (t.length < 2 || t.length > 100_000) return null;
  const first = t[0];
  const last = t[t.length - 1];
  if (!((first === "{" && last === "}") || (first === "[" && last === "]"))) return null;
  let value: unknown;
  try {
    value = JSON.parse(t);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const isArray = Array.isArray(value);
  return {
    kind: "json",
    isArray,
    itemCount: isArray ? (value as unknown[]).length : Object.keys(value).length,
    pretty: JSON.stringify(value, null, 2),
    minified: JSON.stringify(value),
  };
}

function transformText(text: string, id: TransformId): string {
  switch (id) {
    case "uppercase":
      return text.toUpperCase();
    case "lowercase":
      return text.toLowerCase();
    case "titlecase":
      return text.replace(/\w\S*/g, capitalize);
    case "camelcase":
      return splitWords(text)
        .map((word, i) => (i === 0 ? word.toLowerCase() : capitalize(word)))
        .join("");
    case "snakecase":
      return splitWords(text).map((word) => word.toLowerCase()).join("_");
    case "kebabcase":
      return splitWords(text).map((word) => word.toLowerCase()).join("-");
    case "trim_clean":
      return splitLines(text)
        .map((line) => line.replace(/[ \t]+/g, " ").trim())
        .join("\n")
        .replace(/\n{3,}/g, "\n\n")
        .trim();
    case "dedupe_lines":
      return [...new Set(splitLines(text))].join("\n");
    case "sort_lines":
      return splitLines(text)
        .sort((a, b) => a.localeCompare(b))
        .join("\n");
    case "json_pretty":
      return JSON.stringify(JSON.parse(text), null, 2);
    case "json_minify":
      return JSON.stringify(JSON.parse(text));
    case "url_encode":
      return encodeURIComponent(text);
    case "url_decode":
      return decodeURIComponent(text);
    case "base64_encode":
      return utf8ToBase64(text);
    case "base64_decode":
      return base64ToUtf8(text.trim());
  }
}

/** Applies one transform; a failure carries the engine's own message. */
export function applyTransform(text: string, id: TransformId | string): TransformResult {
  if (!textTransforms.some((t) => t.id === id)) {
    return { ok: false, error: `Could not apply ${id}` };
  }
  try {
    return { ok: true, result: transformText(text, id as TransformId) };
  } catch (error) {
    const message = messageOf(error);
    return { ok: false, error: message !== "" ? message : `Could not apply ${id}` };
  }
}

/** The catalogue entries that fit the text, in catalogue order. */
export function suggestTransforms(text: string): TextTransform[] {
  const isJson = parseJsonValue(text) !== null;
  const isMultiLine = /\r?\n/.test(text.trim());
  const isPercentEncoded = looksPercentEncoded(text);
  const isBase64 = looksLikeBase64(text);
  return textTransforms.filter((t) => {
    switch (t.id) {
      case "json_pretty":
      case "json_minify":
        return isJson;
      case "dedupe_lines":
      case "sort_lines":
        return isMultiLine;
      case "url_decode":
        return isPercentEncoded;
      case "base64_decode":
        return isBase64;
      default:
        return true;
    }
  });
}
