// The page's persisted state: preferences, the session record, the local
// clip history and the number that settles its captures, as JSON text
// under local-storage keys.

import { normalizeOrigin, productServerOrigin } from "../sync/origin";

// The session record is kept by the sync side, beside the history.
export { loadSession, saveSession, sessionKey } from "../sync/sessionStore";
// The clip history is kept one record per clip (see historyStore).
export {
  clipKeyPrefix,
  fallbackLocalClips,
  forgetStoredHistory,
  loadLocalClips,
  localClipsKey,
  maxLocalClips,
  normalizeStoredClip,
  saveLocalClips,
  unreadableClipsKey,
} from "./historyStore";

export const configKey = "quillane_desktop_config_v1";
/** A capture number that the stored history settles: every capture up to it is in it or was let go by it (see the capture journal in the bridge). */
export const captureSeqKey = "quillane_desktop_capture_seq_v1";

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

/** The stored settled capture number; 0 for none. */
export function loadCaptureSeq(): number {
  const raw = storage()?.getItem(captureSeqKey);
  const value = raw == null ? 0 : Number(raw);
  return Number.isSafeInteger(value) && value > 0 ? value : 0;
}

/** Stores the settled capture number; with or after the saves of the history that settle it. */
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
