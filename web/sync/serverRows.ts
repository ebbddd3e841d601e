// Clip rows as the service sends them, read defensively: a row that is not an
// object with an id and a text content is left out, and fields of the wrong
// type take their defaults, so a malformed answer cannot put a clip into the
// list that the picker cannot show.

import type { ClipRecord } from "./types";

const clipTypes = new Set(["text", "link", "code", "image", "component"]);

function text(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

function timeText(value: unknown): string {
  if (typeof value === "string") return value;
  if (typeof value === "number" && Number.isFinite(value)) return String(value);
  return "";
}

/** The row as a clip, or null when it lacks what every clip needs. */
export function readServerClip(value: unknown): ClipRecord | null {
  if (!value || typeof value !== "object" || Array.isArray(value)) return null;
  const row = value as Record<string, unknown>;
  const id = typeof row.id === "number" && Number.isFinite(row.id) ? String(row.id) : text(row.id);
  const content = text(row.content);
  if (!id || content === undefined) return null;
  const clip: ClipRecord = {
    ...(row as Partial<ClipRecord>),
    id,
    user_id: text(row.user_id) ?? "",
    content,
    content_hash: text(row.content_hash) ?? "",
    source_domain: text(row.source_domain) ?? null,
    is_pinned: row.is_pinned === true,
    is_secret: row.is_secret === true,
    use_count: typeof row.use_count === "number" ? row.use_count : 1,
    collection_id: text(row.collection_id) ?? null,
    tags: Array.isArray(row.tags) ? row.tags.filter((tag): tag is string => typeof tag === "string") : [],
    metadata: row.metadata && typeof row.metadata === "object" && !Array.isArray(row.metadata)
      ? (row.metadata as ClipRecord["metadata"])
      : null,
    created_at: timeText(row.created_at),
    last_copied_at: timeText(row.last_copied_at),
  };
  if (clip.clip_type !== undefined && !clipTypes.has(clip.clip_type)) delete clip.clip_type;
  return clip;
}

/** The rows of a list answer that are clips. */
export function readServerClips(value: unknown): ClipRecord[] {
  if (!Array.isArray(value)) return [];
  const clips: ClipRecord[] = [];
  for (const row of value) {
    const clip = readServerClip(row);
    if (clip) clips.push(clip);
  }
  return clips;
}
