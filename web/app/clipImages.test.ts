// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import type { ClipRecord } from "../sync/types";
import { createClipImages, maxStoredThumbnailChars, storedClip, withoutFullImage } from "./clipImages";
import { memoryImageStore } from "./imageStore";
import type { ImageStore } from "./imageStore";
import { clip } from "./testing/fakeShell";
import { listChange } from "../logic/listChange";

const picture = (n: number) => "data:image/png;base64," + String(n).padStart(4, "0").repeat(20_000);
const imageClip = (n: number, extra: Partial<ClipRecord["metadata"]> = {}) =>
  clip({
    clip_type: "image",
    content: "Clipboard Image (1600x1200)",
    content_hash: `img-${n}`,
    metadata: { imageBase64: picture(n), width: 1600, height: 1200, mimeType: "image/png", ...extra },
  });

function harness(store: ImageStore = memoryImageStore()) {
  let list: ClipRecord[] = [];
  let lost = 0;
  const images = createClipImages({
    store,
    thumbnail: async (dataUrl) => `thumb:${dataUrl.slice(22, 26)}`,
    update: (change) => set(change(list)),
    pictureLost: () => lost++,
  });
  function set(next: ClipRecord[]) {
    const { added, removed } = listChange(list, next);
    list = images.offload(next, added);
    images.collect(removed, list);
  }
  return { images, store, set, list: () => list, lost: () => lost };
}

describe("the storage split of image clips", () => {
  it("keeps a clip's text, size and thumbnail in the list and its picture in the store", async () => {
    const h = harness();
    h.set([imageClip(1), clip({ content: "text" })]);
    // At once: no full picture in the list.
    expect(h.list()[0].metadata).toEqual({ width: 1600, height: 1200, mimeType: "image/png" });
    await h.images.settled();
    expect(h.list()[0].metadata).toEqual({ thumbnailBase64: "thumb:0001", width: 1600, height: 1200, mimeType: "image/png" });
    expect(h.list()[0].content).toBe("Clipboard Image (1600x1200)");
    expect(await h.store.get("img-1")).toBe(picture(1));
    expect(await h.images.fullImage(h.list()[0])).toBe(picture(1));
    expect(h.list()[1].content).toBe("text");
  });

  it("drops the pictures of clips that left the list, and keeps those still listed", async () => {
    const h = harness();
    h.set([imageClip(1), imageClip(2), imageClip(3)]);
    await h.images.settled();
    h.set(h.list().filter((c) => c.content_hash !== "img-2"));
    // The same content captured again replaces its entry: its picture stays.
    h.set([imageClip(3), ...h.list().filter((c) => c.content_hash !== "img-3")]);
    await h.images.settled();
    expect((await h.store.keys()).sort()).toEqual(["img-1", "img-3"]);
  });

  it("a picture the store refuses stays copyable for the run, keeps its thumbnail and is told once", async () => {
    const refusing: ImageStore = { ...memoryImageStore(), put: async () => false };
    const h = harness(refusing);
    h.set([imageClip(1)]);
    h.set([imageClip(2), ...h.list()]);
    await h.images.settled();
    expect(h.lost()).toBe(1);
    expect(h.list().map((c) => c.metadata?.thumbnailBase64)).toEqual(["thumb:0002", "thumb:0001"]);
    expect(await h.images.fullImage(h.list()[1])).toBe(picture(1));
  });

  it("at start removes pictures no clip refers to and makes missing thumbnails again", async () => {
    const store = memoryImageStore();
    await store.put("img-1", picture(1));
    await store.put("orphan", picture(9));
    const h = harness(store);
    h.set([withoutFullImage(imageClip(1), null)]);
    await h.images.sweep(h.list);
    expect(await store.keys()).toEqual(["img-1"]);
    expect(h.list()[0].metadata?.thumbnailBase64).toBe("thumb:0001");
  });

  it("stores image clips without their picture or an oversize thumbnail, and other clips as they are", () => {
    const snip = clip({ clip_type: "component", metadata: { imageBase64: picture(1), thumbnailBase64: picture(2) } });
    expect(storedClip(snip)).toBe(snip);
    const text = clip();
    expect(storedClip(text)).toBe(text);
    expect(storedClip(imageClip(1, { thumbnailBase64: "t" })).metadata).toEqual({
      thumbnailBase64: "t", width: 1600, height: 1200, mimeType: "image/png",
    });
    const waiting = withoutFullImage(imageClip(1), "x".repeat(maxStoredThumbnailChars + 1));
    expect(storedClip(waiting).metadata).toEqual({ width: 1600, height: 1200, mimeType: "image/png" });
  });
});
