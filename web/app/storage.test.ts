// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  configKey,
  loadConfig,
  loadLocalClips,
  loadSession,
  localClipsKey,
  saveLocalClips,
  sessionKey,
} from "./storage";
import { clip } from "./testing/fakeShell";
import fc from "fast-check";
import { insertCapturedClip } from "./capture";
import { storedClip } from "./clipImages";
import { cutHistory, maxHistoryClips } from "../logic/historyCut";
import type { ClipRecord } from "../sync/types";

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe("loadConfig", () => {
  it.each([
    [undefined, { serverUrl: "https://quillane.app", theme: "system", activeCollectionId: null, hideOnCopy: true, autoDetectApiKeys: true }],
    ["{not json", { serverUrl: "https://quillane.app", theme: "system" }],
    [{ serverUrl: "http://localhost:3000" }, { serverUrl: "https://quillane.app" }],
    [{ serverUrl: "clips.example.com/" }, { serverUrl: "https://clips.example.com" }],
    [{ serverUrl: "HTTP://staging.example.com//" }, { serverUrl: "HTTP://staging.example.com" }],
    [{ theme: "", hideOnCopy: null, autoDetectApiKeys: false }, { theme: "system", hideOnCopy: true, autoDetectApiKeys: false }],
    [{ theme: "dark", activeCollectionId: "c1", hideOnCopy: false }, { theme: "dark", activeCollectionId: "c1", hideOnCopy: false }],
  ])("%j", (stored, expected) => {
    if (stored !== undefined) localStorage.setItem(configKey, typeof stored === "string" ? stored : JSON.stringify(stored));
    expect(loadConfig()).toMatchObject(expected);
  });
});

describe("loadSession", () => {
  it("replaces a localhost server with the product server and writes it back", () => {
    const session = { serverUrl: "http://localhost:3000", accessToken: "t", refreshToken: "r", user: { id: "u", email: "e", plan_tier: "free", max_history_items: 200 } };
    localStorage.setItem(sessionKey, JSON.stringify(session));
    expect(loadSession()?.serverUrl).toBe("https://quillane.app");
    expect(JSON.parse(localStorage.getItem(sessionKey)!).serverUrl).toBe("https://quillane.app");
    localStorage.setItem(sessionKey, "[1,");
    expect(loadSession()).toBeNull();
  });
});

describe("local clip store", () => {
  it("reads an empty list from anything but a stored array", () => {
    localStorage.setItem(localClipsKey, JSON.stringify({ a: 1 }));
    expect(loadLocalClips()).toEqual([]);
  });

  it("drops stored entries that are not clips and makes the others readable", () => {
    localStorage.setItem(
      localClipsKey,
      JSON.stringify([null, 1, "text", [], { content: 5, tags: "a", metadata: "x", created_at: 1700000000000, is_pinned: "yes" }, clip({ content: "fine" })]),
    );
    const loaded = loadLocalClips();
    expect(loaded).toHaveLength(2);
    expect(loaded[0]).toMatchObject({ content: "", tags: [], metadata: null, created_at: "1700000000000", is_pinned: false, source_domain: null });
    expect(loaded[0].id).toMatch(/^local_/);
    expect(loaded[1].content).toBe("fine");
  });

  it("keeps the first 250 clips", () => {
    const clips = Array.from({ length: 260 }, () => clip());
    saveLocalClips(clips);
    expect(loadLocalClips()).toHaveLength(250);
    expect(loadLocalClips()[0].id).toBe(clips[0].id);
  });

  it("writes image clips without their full pictures, and falls back to 120 clips when storage is still full", () => {
    const picture = "data:image/png;base64," + "A".repeat(5000);
    const clips = Array.from({ length: 200 }, (_, i) =>
      i % 2 ? clip({ clip_type: "image", metadata: { imageBase64: picture, thumbnailBase64: "data:image/png;base64,T", width: 9 } }) : clip(),
    );
    const original = localStorage.setItem.bind(localStorage);
    let limit = 100_000;
    vi.spyOn(localStorage, "setItem").mockImplementation((key: string, value: string) => {
      if (value.length > limit) throw new DOMException("quota", "QuotaExceededError");
      original(key, value);
    });
    const before = JSON.stringify(clips);
    saveLocalClips(clips);
    expect(loadLocalClips()).toHaveLength(200);
    expect(loadLocalClips()[1].metadata).toEqual({ thumbnailBase64: "data:image/png;base64,T", width: 9 });

    limit = 60_000;
    saveLocalClips(clips);
    const saved = loadLocalClips();
    expect(saved).toHaveLength(120);
    expect(saved[1].metadata).toEqual({ thumbnailBase64: "data:image/png;base64,T", width: 9 });
    expect(JSON.stringify(clips)).toBe(before);
  });

  it("never throws, even with storage full and metadata that is not an object", () => {
    saveLocalClips([clip({ content: "kept" })]);
    const full = vi.spyOn(localStorage, "setItem").mockImplementation(() => {
      throw new DOMException("quota", "QuotaExceededError");
    });
    const odd = [clip({ metadata: "not an object" as never }), clip({ metadata: 7 as never }), null as never];
    expect(() => saveLocalClips(odd)).not.toThrow();
    full.mockRestore();
    expect(loadLocalClips().map((c) => c.content)).toEqual(["kept"]);
  });

  it("leaves the stored history alone when even the fallback does not fit", () => {
    saveLocalClips([clip({ content: "kept" })]);
    vi.spyOn(localStorage, "setItem").mockImplementation(() => {
      throw new DOMException("quota", "QuotaExceededError");
    });
    saveLocalClips([clip(), clip()]);
    expect(loadLocalClips().map((c) => c.content)).toEqual(["kept"]);
  });
});

describe("saving the history clip by clip", () => {
  // What a save wrote before the clips' texts were kept: the whole list stringified.
  const wholeList = (clips: readonly ClipRecord[]) => JSON.stringify(cutHistory(clips, maxHistoryClips).map(storedClip));
  const picture = "data:image/png;base64," + "P".repeat(64);
  const step = fc.oneof(
    fc.record({ op: fc.constant("capture" as const), text: fc.integer({ min: 0, max: 40 }), image: fc.boolean(), big: fc.boolean() }),
    fc.record({ op: fc.constantFrom("delete" as const, "pin" as const, "upload" as const), at: fc.nat(300) }),
  );

  // A storage spy of an earlier case may outlive it: this case needs the real storage.
  beforeEach(() => {
    const setItem = localStorage.setItem;
    if (vi.isMockFunction(setItem)) setItem.mockRestore();
  });

  it("stores exactly what stringifying the whole list stored, over any run of captures, deletes, pins and uploads", () => {
    fc.assert(
      fc.property(fc.array(step, { maxLength: 320 }), (steps) => {
        localStorage.clear();
        let clips: ClipRecord[] = [];
        for (const s of steps) {
          if (s.op === "capture") {
            const metadata = s.image
              ? { imageBase64: picture, thumbnailBase64: s.big ? "data:image/png;base64," + "T".repeat(200_000) : "data:image/png;base64,t" }
              : null;
            clips = insertCapturedClip(clips, clip({ content: `text ${s.text}`, content_hash: `h${s.text}`, clip_type: s.image ? "image" : "text", metadata }));
          } else if (clips.length > 0) {
            const target = clips[s.at % clips.length];
            if (s.op === "delete") clips = clips.filter((entry) => entry !== target);
            else if (s.op === "pin") clips = clips.map((entry) => (entry === target ? { ...entry, is_pinned: !entry.is_pinned } : entry));
            else clips = clips.map((entry) => (entry === target ? { ...entry, id: `server-${entry.content_hash}` } : entry));
          }
          saveLocalClips(clips);
          expect(localStorage.getItem(localClipsKey)).toBe(wholeList(clips));
        }
      }),
      { numRuns: 60 },
    );
  });
});
