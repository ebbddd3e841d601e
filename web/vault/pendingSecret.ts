// A secret waiting to be encrypted into the vault: detected on capture, or an
// existing clip the user is moving in. It lives only in page memory.

import { detectSensitiveContent, isSecretKind } from "../logic/secrets";
import type { SecretKind } from "../logic/secrets";
import type { ClipRecord } from "../sync/types";

export interface PendingSecret {
  plaintext: string;
  label: string;
  kind: SecretKind;
  sourceDomain: string | null;
  /** Set when an existing clip is being moved into the vault. */
  existingClipId?: string;
}

const movableTypes = new Set(["text", "code", "link"]);

/**
 * The pending secret for moving a clip into the vault, or null for a clip that
 * is already secret or is not text, code or a link. The detector runs with its
 * API-key rules on whatever the preference, and the clip's content is kept
 * exactly as stored.
 */
export function pendingSecretForClip(clip: ClipRecord): PendingSecret | null {
  const type = clip.clip_type ?? "text";
  if (clip.is_secret || !movableTypes.has(type)) return null;
  const verdict = detectSensitiveContent(clip.content);
  const detected = verdict.isSensitive ? verdict : null;
  const kind: SecretKind = isSecretKind(detected?.kind)
    ? detected.kind
    : type === "code"
      ? "env"
      : type === "link"
        ? "token"
        : "note";
  const label =
    detected?.label ||
    (clip.source_domain
      ? `${clip.source_domain} Secret`
      : type === "code"
        ? "Encrypted Code"
        : type === "link"
          ? "Private Link"
          : "Encrypted Note");
  return { plaintext: clip.content, label, kind, sourceDomain: clip.source_domain ?? null, existingClipId: clip.id };
}
