// What the page does with one "clipboard-changed" event: secret screening,
// classification, the local clip record and its place in the history.

import { detectSensitiveContent, isSecretKind } from "../logic/secrets";
import type { SecretKind } from "../logic/secrets";
import type { ClipRecord, ClipType } from "../sync/types";
import type { PendingSecret } from "../vault/pendingSecret";
import type { ClipboardChangePayload } from "./bridge";
import { maxHistoryClips } from "../logic/historyCut";
import { normalizeStoredClip } from "./storage";

export type { PendingSecret } from "../vault/pendingSecret";
export { pendingSecretLifetimeMs } from "../vault/flows";
export { isLocalId } from "../logic/clipIds";

export function isLinkText(text: string): boolean {
  const trimmed = text.trim();
  return trimmed.length < 2048 && /^https?:\/\/\S+$/i.test(trimmed);
}

const multiLineCodeStart =
  /^\s*(?:import|export|const|let|var|function|class|def|fn|pub|SELECT|CREATE|curl|git|docker|bun|npm|pnpm|kubectl|ssh) /m;
const singleLineCodeStart = /^(?:curl|git|docker|bun|npm|ssh|kubectl|SELECT) /;

export function isCodeText(text: string): boolean {
  const trimmed = text.trim();
  if (trimmed.length < 12) return false;
  if (/[\r\n]/.test(trimmed)) {
    return (
      multiLineCodeStart.test(trimmed) ||
      /[{};]\s*$/m.test(trimmed) ||
      /=>\s*\{/.test(trimmed) ||
      /^\s*#!\//.test(trimmed)
    );
  }
  return singleLineCodeStart.test(trimmed) || /^export [A-Z0-9_]+=/.test(trimmed);
}

const fallbackLabels: ReadonlyArray<[RegExp, string, SecretKind]> = [
  [/^(?:sk_live_|rk_live_)/i, "Stripe Live Key", "api_key"],
  [/^(?:sk_test_|rk_test_)/i, "Stripe Test Secret Key", "api_key"],
  [/^whsec_/i, "Stripe Webhook Secret", "token"],
  [/^sk-ant-/i, "Anthropic API Key", "api_key"],
  [/^sk-(?:proj-|svcacct-)?[A-Za-z0-9_-]{20,}/, "OpenAI API Key", "api_key"],
  [/^(?:ghp_|gho_|ghu_|ghs_|github_pat_)/i, "GitHub Token", "api_key"],
  [/^AKIA[A-Z0-9]{16}/, "AWS Access Key", "api_key"],
  [/^xox[baprs]-/i, "Slack Token", "api_key"],
];

/** The label and kind of a secret whose verdict gives none that the vault can use. */
export function secretFallbackLabel(text: string, reason?: string | null): { label: string; kind: SecretKind } {
  const trimmed = text.trim();
  for (const [pattern, label, kind] of fallbackLabels) {
    if (pattern.test(trimmed)) return { label, kind };
  }
  if (reason === "private_key") return { label: "Private Key", kind: "ssh_key" };
  if (reason === "jwt") return { label: "JWT Token", kind: "token" };
  if (reason === "api_token") return { label: "API Key", kind: "api_key" };
  return { label: "Sensitive Secret", kind: "note" };
}

/** "local_" + milliseconds since the epoch + "_" + five random base-36 characters. */
export function newLocalId(now: number = Date.now()): string {
  const alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
  let suffix = "";
  for (let i = 0; i < 5; i++) suffix += alphabet[Math.floor(Math.random() * 36)];
  return `local_${now}_${suffix}`;
}

export type CaptureOutcome =
  | { kind: "ignored" }
  | { kind: "secret"; pending: PendingSecret }
  | { kind: "clip"; clip: ClipRecord };

export interface CaptureContext {
  autoDetectApiKeys: boolean;
  activeCollectionId: string | null;
  /** The signed-in user's id, or null when signed out. */
  userId: string | null;
  now?: Date;
}

/** Screens and classifies one captured change; has no side effects. */
export function screenCapture(payload: ClipboardChangePayload, context: CaptureContext): CaptureOutcome {
  const content = typeof payload.content === "string" ? payload.content : "";
  if (payload.kind === "text") {
    const screened = content.trim();
    if (!screened) return { kind: "ignored" };
    const verdict = detectSensitiveContent(screened, { detectApiKeys: context.autoDetectApiKeys !== false });
    if (verdict.isSensitive) {
      const fallback = secretFallbackLabel(screened, verdict.reason);
      return {
        kind: "secret",
        pending: {
          plaintext: screened,
          label: verdict.label || fallback.label,
          kind: isSecretKind(verdict.kind) ? verdict.kind : fallback.kind,
          sourceDomain: payload.sourceDomain || null,
        },
      };
    }
  }
  const clipType: ClipType =
    payload.kind === "image" ? "image" : isLinkText(content) ? "link" : isCodeText(content) ? "code" : "text";
  let metadata: ClipRecord["metadata"] = null;
  if (clipType === "image" && payload.imageBase64) {
    metadata = { imageBase64: payload.imageBase64 };
    if (payload.width != null) metadata.width = payload.width;
    if (payload.height != null) metadata.height = payload.height;
    metadata.mimeType = "image/png";
  } else if (clipType === "link") {
    metadata = { href: content.trim(), sourceUrl: content.trim() };
  }
  const now = context.now ?? new Date();
  const stamp = now.toISOString();
  return {
    kind: "clip",
    clip: {
      id: newLocalId(now.getTime()),
      user_id: context.userId || "local",
      content,
      content_hash: payload.contentHash,
      source_domain: payload.sourceDomain ?? null,
      is_pinned: false,
      is_secret: false,
      use_count: 1,
      clip_type: clipType,
      collection_id: context.activeCollectionId ?? null,
      tags: ["desktop"],
      metadata,
      created_at: stamp,
      last_copied_at: stamp,
    },
  };
}

/**
 * Puts a new clip first, replacing every entry with the same content hash, and
 * cuts the history (the oldest unpinned entries go first).
 */
export function insertCapturedClip(clips: readonly ClipRecord[], clip: ClipRecord): ClipRecord[] {
  // One walk to count and one to build: a capture makes the new list and nothing else.
  const hash = clip.content_hash;
  let length = 1;
  let pinned = clip.is_pinned ? 1 : 0;
  for (const entry of clips) {
    if (entry.content_hash === hash) continue;
    length++;
    if (entry.is_pinned) pinned++;
  }
  // The unpinned entries kept, from the top, as cutHistory keeps them.
  let unpinnedRoom = length <= maxHistoryClips ? length : Math.max(0, maxHistoryClips - pinned);
  const next: ClipRecord[] = [];
  for (let i = -1; i < clips.length; i++) {
    const entry = i < 0 ? clip : clips[i];
    if (i >= 0 && entry.content_hash === hash) continue;
    if (entry.is_pinned) next.push(entry);
    else if (unpinnedRoom > 0) {
      next.push(entry);
      unpinnedRoom--;
    }
  }
  return next;
}

/**
 * The history with the captures of the journal (oldest first) that it is
 * missing put back, each as the newest clip. A capture whose id or content
 * the history already holds is skipped: it was committed, re-copied since or
 * replaced by its server copy. The same list comes back when nothing is missing.
 */
export function recoverCaptures(clips: ClipRecord[], entries: readonly unknown[]): ClipRecord[] {
  let next = clips;
  entries.forEach((entry, index) => {
    const clip = normalizeStoredClip(entry, index);
    if (!clip || !clip.content_hash) return;
    if (next.some((held) => held.id === clip.id || held.content_hash === clip.content_hash)) return;
    next = insertCapturedClip(next, clip);
  });
  return next;
}
