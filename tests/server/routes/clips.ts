// The clip endpoints: list, batch upload, create, change, delete (to the
// trash) and the fetch of an encrypted secret.

import { authorized, error, json, record, type Router } from "../http";
import type { ServiceState } from "../state";
import type { ClipPatch } from "../store";

const maxSyncItems = 20;
const clipTypes = new Set(["text", "link", "code", "image", "component"]);

function laterTime(a: string, b: string): string {
  return Date.parse(b) > Date.parse(a) ? b : a;
}

export function registerClips(router: Router, state: ServiceState): void {
  const { store } = state;

  router.on("GET", "/api/clips", authorized(store, (request, user) => {
    const asked = Number(request.query.get("limit") ?? "150");
    const limit = Number.isInteger(asked) && asked > 0 ? Math.min(asked, 500) : 150;
    return json(200, { clips: store.listClips(user.id, limit) });
  }));

  router.on("POST", "/api/clips/sync", authorized(store, (request, user) => {
    const items = record(request.body).items;
    if (!Array.isArray(items)) return error(400, "items must be a list");
    if (items.length > maxSyncItems) return error(413, `At most ${maxSyncItems} items per request`);
    const stored = [];
    for (const value of items) {
      const item = record(value);
      if (typeof item.content !== "string" || typeof item.content_hash !== "string" || !item.content_hash) {
        return error(400, "Every item needs content and content_hash");
      }
      const copiedAt = typeof item.copied_at === "string" && !Number.isNaN(Date.parse(item.copied_at))
        ? item.copied_at
        : new Date().toISOString();
      const existing = store.liveClipByHash(user.id, item.content_hash);
      if (existing) {
        stored.push(store.updateClip(existing.id, { last_copied_at: laterTime(existing.last_copied_at, copiedAt) })!);
        continue;
      }
      stored.push(store.insertClip(user.id, {
        content: item.content,
        content_hash: item.content_hash,
        source_domain: typeof item.source_domain === "string" ? item.source_domain : null,
        clip_type: typeof item.clip_type === "string" && clipTypes.has(item.clip_type) ? item.clip_type : "text",
        metadata: item.metadata && typeof item.metadata === "object" ? (item.metadata as Record<string, unknown>) : null,
        collection_id: typeof item.collection_id === "string" ? item.collection_id : null,
        tags: Array.isArray(item.tags) ? item.tags.filter((tag): tag is string => typeof tag === "string") : ["desktop"],
        created_at: copiedAt,
        last_copied_at: copiedAt,
      }));
    }
    return json(200, { clips: stored });
  }));

  router.on("POST", "/api/clips", authorized(store, (request, user) => {
    const body = record(request.body);
    if (typeof body.content !== "string" || !body.content) return error(400, "content is required");
    const isSecret = body.is_secret === true;
    const metadata = record(body.metadata);
    const clip = store.insertClip(user.id, {
      content: body.content,
      content_hash: typeof body.content_hash === "string" ? body.content_hash : `secret-${Date.now()}-${Math.random()}`,
      is_secret: isSecret,
      is_pinned: body.is_pinned === true,
      secret_label: typeof body.secret_label === "string" ? body.secret_label : null,
      source_domain: typeof body.source_domain === "string" ? body.source_domain : null,
      clip_type: typeof body.clip_type === "string" && clipTypes.has(body.clip_type) ? body.clip_type : "text",
      metadata: Object.keys(metadata).length ? metadata : null,
      encryption_version: isSecret ? "v2" : null,
      tags: ["desktop"],
    });
    return json(201, { clip });
  }));

  router.on("PATCH", "/api/clips/:id", authorized(store, (request, user) => {
    const clip = store.clip(request.params.id);
    if (!clip || clip.user_id !== user.id) return error(404, "Clip not found");
    const body = record(request.body);
    const patch: ClipPatch = {};
    if (typeof body.is_pinned === "boolean") patch.is_pinned = body.is_pinned;
    if (typeof body.note === "string") patch.note = body.note;
    if (typeof body.shortcut === "string") patch.shortcut = body.shortcut;
    if (typeof body.collection_id === "string" || body.collection_id === null) patch.collection_id = body.collection_id as string | null;
    if (typeof body.content === "string") {
      patch.content = body.content;
      if (body.is_secret === true) {
        patch.is_secret = true;
        patch.encryption_version = "v2";
        if (typeof body.secret_label === "string") patch.secret_label = body.secret_label;
        if (typeof body.secret_kind === "string") patch.metadata = { ...(clip.metadata ?? {}), secretKind: body.secret_kind };
      }
    }
    return json(200, { clip: store.updateClip(clip.id, patch) });
  }));

  router.on("DELETE", "/api/clips/:id", authorized(store, (request, user) => {
    const clip = store.clip(request.params.id);
    if (!clip || clip.user_id !== user.id) return error(404, "Clip not found");
    if (!clip.deleted_at) store.updateClip(clip.id, { deleted_at: new Date().toISOString() });
    return json(200, { ok: true });
  }));

  router.on("POST", "/api/clips/:id/decrypt", authorized(store, (request, user) => {
    const clip = store.clip(request.params.id);
    if (!clip || clip.user_id !== user.id) return error(404, "Clip not found");
    if (!clip.is_secret) return error(400, "This clip is not a secret");
    if (clip.encryption_version === "v2") {
      return json(200, { mode: "e2ee", ciphertext: clip.content, secret_label: clip.secret_label });
    }
    return json(200, { mode: "server", error: "Legacy pre-E2EE secret — re-save in Dashboard to encrypt locally." });
  }));
}
