// The page's persisted state: preferences, the session record and the local
// clip history, each as JSON text under its own local-storage key.

import { cutHistory, maxHistoryClips } from "../logic/historyCut";
import { storedClip } from "./clipImages";
import { normalizeOrigin, productServerOrigin } from "../sync/origin";
import type { ClipRecord } from "../sync/types";

// The session record is kept by the sync side, beside the history.
export { loadSession, saveSession, sessionKey } from "../sync/sessionStore";

export const configKey = "quillane_desktop_config_v1";
export const localClipsKey = "quillane_desktop_local_clips_v1";
/** The number of the newest capture the stored history includes (see the capture journal in the bridge). */
export const captureSeqKey = "quillane_desktop_capture_seq_v1";

/** Most clips kept in the history. */
export const maxLocalClips = maxHistoryClips;
/** Entries kept when the full history does not fit in storage. */
export const fallbackLocalClips = 120;

export type ThemePreference = "system" | "light" | "dark";

export interface DesktopConfig {
  serverUrl: string;
  theme: ThemePreference;
  activeCollectionId: string | null;
  hideOnCopy: boolean;
  autoDetectApiKeys: boolean;
}

export function defaultConfig(): DesktopConfig {
  return {
    serverUrl: productServerOrigin,
    theme: "system",
    activeCollectionId: null,
    hideOnCopy: true,
    autoDetectApiKeys: true,
  };
}

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

function readJson(key: string): unknown {
  const raw = storage()?.getItem(key);
  if (raw == null) return undefined;
  try {
    return JSON.parse(raw);
  } catch {
    return undefined;
  }
}

/** A stored server address that names localhost is never used: it becomes the product server. */
function storedServerUrl(value: unknown): string {
  const text = typeof value === "string" ? value : "";
  if (!text) return productServerOrigin;
  if (text.includes("localhost")) return productServerOrigin;
  return normalizeOrigin(text);
}

export function loadConfig(): DesktopConfig {
  const stored = readJson(configKey);
  const defaults = defaultConfig();
  if (!stored || typeof stored !== "object" || Array.isArray(stored)) return defaults;
  const record = stored as Record<string, unknown>;
  const pick = <K extends keyof DesktopConfig>(key: K): DesktopConfig[K] =>
    record[key] === null || record[key] === undefined ? defaults[key] : (record[key] as DesktopConfig[K]);
  return {
    serverUrl: storedServerUrl(record.serverUrl),
    theme: typeof record.theme === "string" && record.theme ? (record.theme as ThemePreference) : "system",
    activeCollectionId: pick("activeCollectionId"),
    hideOnCopy: pick("hideOnCopy"),
    autoDetectApiKeys: pick("autoDetectApiKeys"),
  };
}

export function saveConfig(config: DesktopConfig): void {
  try {
    storage()?.setItem(configKey, JSON.stringify(config));
  } catch {
    // A full storage keeps the preference for this run only.
  }
}

const clipTypes: ReadonlySet<string> = new Set(["text", "link", "code", "image", "component"]);

const textOr = <T>(value: unknown, fallback: T): string | T => (typeof value === "string" ? value : fallback);
const timeText = (value: unknown): string =>
  typeof value === "string" ? value : typeof value === "number" && Number.isFinite(value) ? String(value) : "";

/**
 * A stored entry as the views can read it, or null for one that is no clip
 * at all. Fields of the wrong type take their empty form; fields the page
 * does not know pass through unchanged.
 */
export function normalizeStoredClip(value: unknown, index: number): ClipRecord | null {
  if (!value || typeof value !== "object" || Array.isArray(value)) return null;
  const entry = value as Record<string, unknown>;
  const metadata = entry.metadata;
  const clip: ClipRecord = {
    ...(entry as Partial<ClipRecord>),
    id: typeof entry.id === "string" && entry.id !== "" ? entry.id : `local_0_stored${index}`,
    user_id: textOr(entry.user_id, "local"),
    content: textOr(entry.content, ""),
    content_hash: textOr(entry.content_hash, ""),
    source_domain: textOr(entry.source_domain, null),
    is_pinned: entry.is_pinned === true,
    is_secret: entry.is_secret === true,
    use_count: typeof entry.use_count === "number" && Number.isFinite(entry.use_count) ? entry.use_count : 1,
    collection_id: textOr(entry.collection_id, null),
    tags: Array.isArray(entry.tags) ? entry.tags.filter((tag): tag is string => typeof tag === "string") : [],
    metadata: metadata && typeof metadata === "object" && !Array.isArray(metadata) ? (metadata as ClipRecord["metadata"]) : null,
    created_at: timeText(entry.created_at),
    last_copied_at: timeText(entry.last_copied_at),
  };
  if (typeof entry.clip_type === "string" && clipTypes.has(entry.clip_type)) clip.clip_type = entry.clip_type as ClipRecord["clip_type"];
  else delete clip.clip_type;
  for (const field of ["shortcut", "secret_label", "note", "encryption_version"] as const) {
    if (field in entry && typeof entry[field] !== "string") delete clip[field];
  }
  return clip;
}

/** The stored history; entries that are not clips are left out, the others made readable. */
export function loadLocalClips(): ClipRecord[] {
  const stored = readJson(localClipsKey);
  if (!Array.isArray(stored)) return [];
  const clips: ClipRecord[] = [];
  stored.forEach((value, index) => {
    const clip = normalizeStoredClip(value, index);
    if (clip) clips.push(clip);
  });
  return clips;
}

// The JSON text of each stored clip, kept with the clip. Clips are never
// changed in place (a change makes a new record), so a save only stringifies
// the clips that are new since the last one and joins the rest; the text is
// exactly what stringifying the whole list gives.
const clipJson = new WeakMap<object, string>();

function storedClipJson(clip: ClipRecord): string {
  if (!clip || typeof clip !== "object") return JSON.stringify(clip) ?? "null";
  let text = clipJson.get(clip);
  if (text === undefined) {
    text = JSON.stringify(storedClip(clip)) ?? "null";
    clipJson.set(clip, text);
  }
  return text;
}

/** The stored text of a history: the JSON array of its clips as local storage keeps them. */
export function historyJson(clips: readonly ClipRecord[]): string {
  return `[${clips.map(storedClipJson).join(",")}]`;
}

/**
 * Writes the history cut to 250 clips (pinned clips are never cut); image
 * clips go without their full pictures, which the picture store keeps. When
 * storage is full, 120 are written; when even that fails, nothing is
 * written. The list given is never changed, and the save never throws.
 */
export function saveLocalClips(clips: readonly ClipRecord[]): void {
  const store = storage();
  if (!store) return;
  try {
    store.setItem(localClipsKey, historyJson(cutHistory(clips, maxLocalClips)));
    return;
  } catch {
    // Storage full: fall back to a smaller history below.
  }
  try {
    const reduced = cutHistory(clips, fallbackLocalClips).map(storedClip).map((clip) => {
      const metadata = clip?.metadata;
      if (!metadata || typeof metadata !== "object" || !("imageBase64" in metadata)) return clip;
      const { imageBase64: _dropped, ...rest } = metadata;
      return { ...clip, metadata: rest };
    });
    store.setItem(localClipsKey, JSON.stringify(reduced));
  } catch {
    // Nothing more can be saved; the stored history and the one in memory stand.
  }
}

/** The stored number of the newest capture the stored history includes; 0 for none. */
export function loadCaptureSeq(): number {
  const raw = storage()?.getItem(captureSeqKey);
  const value = raw == null ? 0 : Number(raw);
  return Number.isSafeInteger(value) && value > 0 ? value : 0;
}

/** Stores the number of the newest capture; right after the save of the history that includes it. */
export function saveCaptureSeq(seq: number): void {
  try {
    storage()?.setItem(captureSeqKey, String(seq));
  } catch {
    // Storage full: the journal keeps the capture until a later number is stored.
  }
}

/** Holds the current config so that updates merge into the latest one. */
export function mergeConfig(current: DesktopConfig, patch: Partial<DesktopConfig>): DesktopConfig {
  return { ...current, ...patch };
}
