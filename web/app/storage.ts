// The page's persisted state: preferences, the session record and the local
// clip history, each as JSON text under its own local-storage key.

import { cutHistory, maxHistoryClips } from "../logic/historyCut";
import { normalizeOrigin, productServerOrigin } from "../sync/origin";
import type { ClipRecord, DesktopSession } from "../sync/types";

export const configKey = "quillane_desktop_config_v1";
export const sessionKey = "quillane_desktop_session_v1";
export const localClipsKey = "quillane_desktop_local_clips_v1";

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

export function loadSession(): DesktopSession | null {
  const stored = readJson(sessionKey);
  if (!stored || typeof stored !== "object" || Array.isArray(stored)) return null;
  const session = stored as DesktopSession;
  if (typeof session.serverUrl === "string" && session.serverUrl.includes("localhost")) {
    const corrected = { ...session, serverUrl: productServerOrigin };
    saveSession(corrected);
    return corrected;
  }
  return session;
}

export function saveSession(session: DesktopSession | null): void {
  try {
    if (session) storage()?.setItem(sessionKey, JSON.stringify(session));
    else storage()?.removeItem(sessionKey);
  } catch {
    // The session in memory continues unharmed.
  }
}

export function loadLocalClips(): ClipRecord[] {
  const stored = readJson(localClipsKey);
  return Array.isArray(stored) ? (stored as ClipRecord[]) : [];
}

/**
 * Writes at most the first 250 clips. When storage is full, the first 120 are
 * written without their full-size image data; when even that fails, nothing
 * is written. The list given is never changed.
 */
export function saveLocalClips(clips: readonly ClipRecord[]): void {
  const store = storage();
  if (!store) return;
  try {
    store.setItem(localClipsKey, JSON.stringify(cutHistory(clips, maxLocalClips)));
    return;
  } catch {
    // Storage full: fall back to a smaller history below.
  }
  const reduced = cutHistory(clips, fallbackLocalClips).map((clip) => {
    if (!clip.metadata || !("imageBase64" in clip.metadata)) return clip;
    const { imageBase64: _dropped, ...metadata } = clip.metadata;
    return { ...clip, metadata };
  });
  try {
    store.setItem(localClipsKey, JSON.stringify(reduced));
  } catch {
    // Nothing more can be saved; the history in memory stands.
  }
}

/** Holds the current config so that updates merge into the latest one. */
export function mergeConfig(current: DesktopConfig, patch: Partial<DesktopConfig>): DesktopConfig {
  return { ...current, ...patch };
}
