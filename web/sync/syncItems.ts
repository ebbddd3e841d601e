// Local clips as upload items.

import type { ClipRecord, SyncItem } from "./types";

const keptTypes = new Set(["image", "link", "code"]);

export function isLocalClip(clip: ClipRecord): boolean {
  return typeof clip.id === "string" && clip.id.startsWith("local_");
}

function itemType(clip: ClipRecord): SyncItem["clip_type"] {
  return clip.clip_type && keptTypes.has(clip.clip_type) ? (clip.clip_type as SyncItem["clip_type"]) : "text";
}

/** The item of a clip in a batch upload; the pinned state is not sent. */
export function batchItem(clip: ClipRecord, nowIso: string): SyncItem {
  return {
    content: clip.content,
    content_hash: clip.content_hash,
    source_domain: clip.source_domain ?? null,
    copied_at: clip.last_copied_at || clip.created_at || nowIso,
    clip_type: itemType(clip),
    metadata: clip.metadata ?? null,
    collection_id: clip.collection_id ?? null,
    tags: Array.isArray(clip.tags) && clip.tags.length > 0 ? clip.tags : ["desktop"],
  };
}

/** The item of a new capture, uploaded at once. */
export function captureItem(clip: ClipRecord): SyncItem {
  return {
    content: clip.content,
    content_hash: clip.content_hash,
    source_domain: clip.source_domain ?? null,
    copied_at: clip.created_at,
    clip_type: itemType(clip),
    metadata: clip.metadata ?? null,
    collection_id: clip.collection_id ?? null,
    tags: ["desktop"],
  };
}

const chromiumSources = new Set(["app:google chrome", "app:chromium", "app:brave", "app:edge", "app:vivaldi", "app:arc"]);

/** Chromium-family browsers, whose copies are uploaded a moment later. */
export function isChromiumSource(sourceTag: string | null | undefined): boolean {
  return chromiumSources.has((sourceTag ?? "").toLowerCase());
}
