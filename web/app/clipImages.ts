// The storage split of image clips: the list (in memory and in local storage)
// keeps an image clip's text, size and a small thumbnail; its full picture
// lives in the picture store under the clip's content hash and is read only
// when it is copied back. A picture arriving inline (a capture, a sync answer,
// a history saved by an older version) is moved out of the list at once.

import type { ClipRecord } from "../sync/types";
import type { ImageStore } from "./imageStore";

/** A stored thumbnail longer than this is a full picture in waiting and is not written. */
export const maxStoredThumbnailChars = 24_000;

export const pictureLostText = "A picture could not be saved — its clip keeps a thumbnail for now";

export function isImageClip(clip: ClipRecord): boolean {
  return clip.clip_type === "image";
}

/** The clip without its full picture, with `thumbnail` as its thumbnail (none for null). */
export function withoutFullImage(clip: ClipRecord, thumbnail: string | null | undefined): ClipRecord {
  const { imageBase64: _full, thumbnailBase64: _thumbnail, ...rest } = clip.metadata ?? {};
  return { ...clip, metadata: thumbnail ? { ...rest, thumbnailBase64: thumbnail } : rest };
}

/** The clip as local storage keeps it: an image clip never carries its full picture or an oversize thumbnail. */
export function storedClip(clip: ClipRecord): ClipRecord {
  if (!clip || !isImageClip(clip) || !clip.metadata || typeof clip.metadata !== "object") return clip;
  const { imageBase64, thumbnailBase64 } = clip.metadata;
  const oversize = typeof thumbnailBase64 === "string" && thumbnailBase64.length > maxStoredThumbnailChars;
  if (imageBase64 === undefined && !oversize) return clip;
  return withoutFullImage(clip, oversize ? null : thumbnailBase64);
}

export interface ClipImagesOptions {
  store: ImageStore;
  /** A small picture for the card, or null when none can be made. */
  thumbnail(dataUrl: string): Promise<string | null>;
  /** Changes the clip list as a function of the latest one. */
  update(change: (clips: ClipRecord[]) => ClipRecord[]): void;
  /** A picture could not be written to the store (told to the user once per run). */
  pictureLost(): void;
}

export function createClipImages(options: ClipImagesOptions) {
  // Pictures not (yet) in the store; one that cannot be written stays here
  // for the run, so it can still be copied back.
  const unsaved = new Map<string, string>();
  let work: Promise<void> = Promise.resolve();
  let toldLost = false;
  const later = (task: () => Promise<void>) => {
    work = work.then(task, task).catch(() => {});
    return work;
  };

  const replaceThumbnail = (hash: string, placeholder: string | undefined, thumbnail: string | null) =>
    options.update((clips) => {
      let changed = false;
      const next = clips.map((clip) => {
        if (clip.content_hash !== hash || !isImageClip(clip) || clip.metadata?.thumbnailBase64 !== placeholder) return clip;
        changed = true;
        return withoutFullImage(clip, thumbnail);
      });
      return changed ? next : clips;
    });

  async function keep(hash: string, picture: string): Promise<void> {
    const saved = await options.store.put(hash, picture);
    if (saved) {
      unsaved.delete(hash);
    } else if (!toldLost) {
      toldLost = true;
      options.pictureLost();
    }
    replaceThumbnail(hash, undefined, await options.thumbnail(picture));
  }

  /**
   * The list with every full picture moved out (the same list when there was
   * none). Only the entries of `added` are looked at (all of the list by
   * default): a list that went through here holds no full picture, so after a
   * change only its new entries can.
   */
  function offload(clips: ClipRecord[], added: readonly ClipRecord[] = clips): ClipRecord[] {
    let next = clips;
    for (const clip of added) {
      const picture = isImageClip(clip) ? clip.metadata?.imageBase64 : undefined;
      if (typeof picture !== "string" || !picture) continue;
      const index = next.indexOf(clip);
      if (index < 0) continue;
      const hash = clip.content_hash;
      if (!unsaved.has(hash)) {
        unsaved.set(hash, picture);
        void later(() => keep(hash, picture));
      }
      if (next === clips) next = clips.slice();
      // Until its thumbnail is made, the card shows an image icon: a picture
      // drawn by the engine would stay decoded in its memory cache.
      next[index] = withoutFullImage(clip, clip.metadata?.thumbnailBase64 ?? null);
    }
    return next;
  }

  /** Drops the pictures of the image clips among `removed` (clips that left the list) that no image clip of `after` has. */
  function collect(removed: readonly ClipRecord[], after: readonly ClipRecord[]): void {
    const gone: string[] = [];
    for (const clip of removed) {
      const hash = clip.content_hash;
      if (!isImageClip(clip) || gone.includes(hash)) continue;
      if (!after.some((entry) => isImageClip(entry) && entry.content_hash === hash)) gone.push(hash);
    }
    if (gone.length === 0) return;
    for (const hash of gone) unsaved.delete(hash);
    void later(() => options.store.remove(gone));
  }

  /** The full picture of an image clip, or null when none is kept. */
  async function fullImage(clip: ClipRecord): Promise<string | null> {
    const inline = clip.metadata?.imageBase64;
    if (typeof inline === "string" && inline) return inline;
    return unsaved.get(clip.content_hash) ?? (await options.store.get(clip.content_hash));
  }

  /**
   * Once at start: removes pictures no clip refers to, and makes thumbnails
   * again for image clips whose picture is kept but whose thumbnail is not.
   */
  function sweep(current: () => readonly ClipRecord[]): Promise<void> {
    return later(async () => {
      const stored = await options.store.keys();
      const clips = current();
      const wanted = new Set(clips.filter(isImageClip).map((clip) => clip.content_hash));
      await options.store.remove(stored.filter((hash) => !wanted.has(hash) && !unsaved.has(hash)));
      const have = new Set(stored);
      for (const clip of clips) {
        if (!isImageClip(clip) || clip.metadata?.thumbnailBase64 || !have.has(clip.content_hash)) continue;
        const picture = await options.store.get(clip.content_hash);
        if (picture) replaceThumbnail(clip.content_hash, undefined, await options.thumbnail(picture));
      }
    });
  }

  /** Resolves once every piece of work started so far is done. */
  const settled = () => work;

  return { offload, collect, fullImage, sweep, settled };
}

export type ClipImages = ReturnType<typeof createClipImages>;
