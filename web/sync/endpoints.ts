// Every call the page makes to the service, each through the authorised
// request function, with what it relies on in the answers and the messages
// of its failures.

import { authorizedRequest } from "./session";
import type { SessionChanged } from "./session";
import { failureMessage, jsonObject, parseJson, textField } from "./request";
import { readServerClip, readServerClips } from "./serverRows";
import type { ClipRecord, CollectionRecord, DesktopSession, SyncItem } from "./types";

/** Most items one upload carries. */
export const maxSyncItems = 20;
/** Most clips the list request asks for. */
export const clipListLimit = 150;
export const defaultKdfIterations = 600_000;

export interface SyncResult {
  ok: boolean;
  clips?: ClipRecord[];
  /** HTTP status; 0 for a network failure. */
  status: number;
  error?: string;
}

export interface VaultKeyInfo {
  vault_e2ee_enabled: boolean;
  vault_kdf_salt: string | null;
  vault_kdf_iterations: number;
  vault_wrapped_key: string | null;
}

export interface RealtimeConfig {
  url: string;
  anonKey: string;
}

export type ClipOutcome = { ok: true; clip: ClipRecord } | { ok: false; error: string };
export type SecretOutcome =
  | { ok: true; ciphertext: string; secret_label?: string }
  | { ok: false; error: string };

/**
 * A clip's path. The id is encoded, so an id from an answer or a realtime row
 * can only ever name a clip, never another path or a query.
 */
export function clipPath(id: string): string {
  return `/api/clips/${encodeURIComponent(id)}`;
}

export const legacySecretMessage = "Legacy pre-E2EE secret — re-save in Dashboard to encrypt locally.";

/** The account's clips in listing order; raises on any failure. */
export async function fetchClips(session: DesktopSession, onSessionChanged?: SessionChanged): Promise<ClipRecord[]> {
  const response = await authorizedRequest(session, `/api/clips?limit=${clipListLimit}`, {}, onSessionChanged);
  if (!response.ok) throw new Error(`Failed to load clips (${response.status})`);
  const body = JSON.parse(response.text) as unknown;
  const clips = body && typeof body === "object" ? (body as Record<string, unknown>).clips : undefined;
  return readServerClips(clips);
}

/** The account's collections; an empty list on any refusal. */
export async function fetchCollections(
  session: DesktopSession,
  onSessionChanged?: SessionChanged,
): Promise<CollectionRecord[]> {
  const response = await authorizedRequest(session, "/api/collections", {}, onSessionChanged);
  if (!response.ok) return [];
  const body = JSON.parse(response.text) as unknown;
  const list = body && typeof body === "object" ? (body as Record<string, unknown>).collections : undefined;
  if (!Array.isArray(list)) return [];
  return list.filter(
    (entry): entry is CollectionRecord =>
      Boolean(entry) && typeof entry === "object" && typeof entry.id === "string" && typeof entry.name === "string",
  );
}

/** Uploads the first 20 items; never raises. */
export async function syncClips(
  session: DesktopSession,
  items: readonly SyncItem[],
  onSessionChanged?: SessionChanged,
): Promise<SyncResult> {
  if (items.length === 0) return { ok: true, clips: [], status: 200 };
  try {
    const response = await authorizedRequest(
      session,
      "/api/clips/sync",
      { method: "POST", body: { items: items.slice(0, maxSyncItems) } },
      onSessionChanged,
    );
    const body = jsonObject(response.text);
    if (!response.ok) {
      return {
        ok: false,
        status: response.status,
        error: textField(body, "error") ?? `Sync failed (HTTP ${response.status})`,
      };
    }
    return { ok: true, status: response.status, clips: readServerClips(body.clips) };
  } catch (error) {
    return { ok: false, status: 0, error: failureMessage(error, "Network error") };
  }
}

export async function setClipPinned(
  session: DesktopSession,
  id: string,
  pinned: boolean,
  onSessionChanged?: SessionChanged,
): Promise<boolean> {
  const response = await authorizedRequest(
    session,
    clipPath(id),
    { method: "PATCH", body: { is_pinned: pinned } },
    onSessionChanged,
  );
  return response.ok;
}

export async function deleteServerClip(
  session: DesktopSession,
  id: string,
  onSessionChanged?: SessionChanged,
): Promise<boolean> {
  const response = await authorizedRequest(session, clipPath(id), { method: "DELETE" }, onSessionChanged);
  return response.ok;
}

export async function fetchVaultKeys(
  session: DesktopSession,
  onSessionChanged?: SessionChanged,
): Promise<VaultKeyInfo | null> {
  const response = await authorizedRequest(session, "/api/vault/keys", {}, onSessionChanged);
  if (!response.ok) return null;
  const parsed = parseJson(response.text);
  if (parsed === undefined) return null;
  const body = parsed && typeof parsed === "object" ? (parsed as Record<string, unknown>) : {};
  const iterations = body.vault_kdf_iterations;
  return {
    vault_e2ee_enabled: Boolean(body.vault_e2ee_enabled),
    vault_kdf_salt: typeof body.vault_kdf_salt === "string" ? body.vault_kdf_salt : null,
    vault_kdf_iterations:
      typeof iterations === "number" && Number.isFinite(iterations) && iterations !== 0 ? iterations : defaultKdfIterations,
    vault_wrapped_key: typeof body.vault_wrapped_key === "string" ? body.vault_wrapped_key : null,
  };
}

export async function fetchEncryptedSecret(
  session: DesktopSession,
  id: string,
  onSessionChanged?: SessionChanged,
): Promise<SecretOutcome> {
  const response = await authorizedRequest(
    session,
    `${clipPath(id)}/decrypt`,
    { method: "POST", body: {} },
    onSessionChanged,
  );
  const body = jsonObject(response.text);
  if (!response.ok) {
    return { ok: false, error: textField(body, "error") ?? `Unable to fetch encrypted secret (${response.status})` };
  }
  if (body.mode === "e2ee" && typeof body.ciphertext === "string") {
    return { ok: true, ciphertext: body.ciphertext, secret_label: textField(body, "secret_label") };
  }
  return { ok: false, error: textField(body, "error") ?? legacySecretMessage };
}

function clipAnswer(status: number, ok: boolean, text: string, fallback: string): ClipOutcome {
  const body = jsonObject(text);
  const clip = ok ? readServerClip(body.clip) : null;
  if (clip) return { ok: true, clip };
  return { ok: false, error: textField(body, "error") ?? fallback.replace("<status>", String(status)) };
}

export async function createSecretClip(
  session: DesktopSession,
  secret: { ciphertext: string; label: string; kind: string; source: string | null },
  onSessionChanged?: SessionChanged,
): Promise<ClipOutcome> {
  const response = await authorizedRequest(
    session,
    "/api/clips",
    {
      method: "POST",
      body: {
        content: secret.ciphertext,
        is_secret: true,
        is_pinned: true,
        secret_label: secret.label,
        source_domain: secret.source ?? null,
        clip_type: "text",
        metadata: { secretKind: secret.kind },
      },
    },
    onSessionChanged,
  );
  return clipAnswer(response.status, response.ok, response.text, "Failed to save encrypted secret (HTTP <status>)");
}

export async function encryptExistingClip(
  session: DesktopSession,
  id: string,
  secret: { ciphertext: string; label: string; kind: string },
  onSessionChanged?: SessionChanged,
): Promise<ClipOutcome> {
  const response = await authorizedRequest(
    session,
    clipPath(id),
    {
      method: "PATCH",
      body: { content: secret.ciphertext, is_secret: true, secret_label: secret.label, secret_kind: secret.kind },
    },
    onSessionChanged,
  );
  return clipAnswer(response.status, response.ok, response.text, "Failed to encrypt clip (HTTP <status>)");
}

/** The realtime service's address and public key; null on any failure. */
export async function fetchRealtimeConfig(
  session: DesktopSession,
  onSessionChanged?: SessionChanged,
): Promise<RealtimeConfig | null> {
  try {
    const response = await authorizedRequest(session, "/api/realtime/config", {}, onSessionChanged);
    if (!response.ok) return null;
    const body = jsonObject(response.text);
    if (body.url == null || body.anonKey == null) return null;
    const url = String(body.url);
    const anonKey = String(body.anonKey);
    return url && anonKey ? { url, anonKey } : null;
  } catch {
    return null;
  }
}
