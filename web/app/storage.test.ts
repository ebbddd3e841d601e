// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  clipKeyPrefix,
  configKey,
  forgetStoredHistory,
  loadConfig,
  loadLocalClips,
  loadSession,
  localClipsKey,
  normalizeStoredClip,
  saveLocalClips,
  sessionKey,
  unreadableClipsKey,
} from "./storage";
import { clip } from "./testing/fakeShell";
import fc from "fast-check";
import { insertCapturedClip } from "./capture";
import { storedClip } from "./clipImages";
import { cutHistory, maxHistoryClips } from "../logic/historyCut";
import type { ClipRecord } from "../sync/types";
import { sortClips } from "../sync/sortClips";
import { storedHistory, storedRecords } from "./testing/storedHistory";

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

/** What the history read back as when it was one JSON array of the cut list: the form every save must keep. */
function asWholeList(clips: readonly ClipRecord[]): ClipRecord[] {
  const stored: unknown[] = JSON.parse(JSON.stringify(cutHistory(clips, maxHistoryClips).map(storedClip)));
  return stored.map((entry, index) => normalizeStoredClip(entry, index)).filter((entry): entry is ClipRecord => entry !== null);
}

/** Storage that refuses a write taking its keys and values past `limit` characters in all. */
function withQuota(initial: number) {
  const quota = { limit: initial };
  const original = localStorage.setItem.bind(localStorage);
  const size = (except: string) => {
    let total = 0;
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i)!;
      if (key !== except) total += key.length + localStorage.getItem(key)!.length;
    }
    return total;
  };
  vi.spyOn(localStorage, "setItem").mockImplementation((key: string, value: string) => {
    if (size(key) + key.length + value.length > quota.limit) throw new DOMException("quota", "QuotaExceededError");
    original(key, value);
  });
  return quota;
}

/** Characters the stored keys and values take. */
const stored = () => Object.keys(localStorage).reduce((total, key) => total + key.length + localStorage.getItem(key)!.length, 0);
const clipKeys = () => Object.keys(localStorage).filter((key) => key.startsWith(clipKeyPrefix));
const snapshot = () => new Map(Object.keys(localStorage).map((key) => [key, localStorage.getItem(key)!]));
function restore(state: Map<string, string>): void {
  localStorage.clear();
  for (const [key, value] of state) localStorage.setItem(key, value);
}

/** The storage writes and removals `action` makes, in order, each able to be replayed. */
function recordOps(action: () => void): Array<() => void> {
  const ops: Array<() => void> = [];
  const set = localStorage.setItem.bind(localStorage);
  const remove = localStorage.removeItem.bind(localStorage);
  const setSpy = vi.spyOn(localStorage, "setItem").mockImplementation((key: string, value: string) => {
    ops.push(() => set(key, value));
    set(key, value);
  });
  const removeSpy = vi.spyOn(localStorage, "removeItem").mockImplementation((key: string) => {
    ops.push(() => remove(key));
    remove(key);
  });
  try {
    action();
  } finally {
    setSpy.mockRestore();
    removeSpy.mockRestore();
  }
  return ops;
}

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

// Saves into a storage with a quota and replays of every cut are slow on a loaded machine.
describe("local clip store", { timeout: 60_000 }, () => {
  it("keeps an old stored value that is no array aside and reads an empty list", () => {
    localStorage.setItem(localClipsKey, JSON.stringify({ a: 1 }));
    expect(loadLocalClips()).toEqual([]);
    expect(localStorage.getItem(localClipsKey)).toBeNull();
    expect(localStorage.getItem(unreadableClipsKey)).toBe('{"a":1}');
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
    forgetStoredHistory();
    expect(loadLocalClips()).toEqual(loaded);
  });

  it("keeps the first 250 clips", () => {
    const clips = Array.from({ length: 260 }, () => clip());
    saveLocalClips(clips);
    expect(loadLocalClips()).toHaveLength(250);
    expect(loadLocalClips()[0].id).toBe(clips[0].id);
    expect(clipKeys()).toHaveLength(250);
    // Emptied, the history holds no record.
    saveLocalClips([]);
    expect(clipKeys()).toEqual([]);
    forgetStoredHistory();
    expect(loadLocalClips()).toEqual([]);
  });

  it("keeps clips that share an id, each under its own key", () => {
    const twin = clip({ content: "one" });
    const clips = [twin, clip({ id: twin.id, content: "two", content_hash: "h-two" }), clip({ id: twin.id, content: "three", content_hash: "h-3" })];
    saveLocalClips(clips);
    expect(clipKeys().sort()).toEqual([clipKeyPrefix + twin.id, `${clipKeyPrefix}${twin.id}#2`, `${clipKeyPrefix}${twin.id}#3`]);
    forgetStoredHistory();
    expect(loadLocalClips()).toEqual(asWholeList(clips));
  });

  it("writes image clips without their full pictures, and keeps the newest 120 clips when storage is full", () => {
    const picture = "data:image/png;base64," + "A".repeat(5000);
    const clips = Array.from({ length: 200 }, (_, i) =>
      i % 2 ? clip({ clip_type: "image", metadata: { imageBase64: picture, thumbnailBase64: "data:image/png;base64,T", width: 9 } }) : clip(),
    );
    const quota = withQuota(200_000);
    const before = JSON.stringify(clips);
    saveLocalClips(clips);
    expect(loadLocalClips()).toHaveLength(200);
    expect(loadLocalClips()[1].metadata).toEqual({ thumbnailBase64: "data:image/png;base64,T", width: 9 });

    // Room for 150 of the 200 records: the next capture does not fit beside them.
    quota.limit = Math.round(stored() * 0.75);
    const newer = [clip({ content: "newest" }), ...clips];
    saveLocalClips(newer);
    const saved = loadLocalClips();
    expect(saved).toHaveLength(120);
    expect(saved.map((c) => c.id)).toEqual(newer.slice(0, 120).map((c) => c.id));
    expect(saved[2].metadata).toEqual({ thumbnailBase64: "data:image/png;base64,T", width: 9 });
    expect(JSON.stringify(clips)).toBe(before);
  });

  it("never throws with storage full and metadata that is not an object; what the list holds stays stored, what it let go is removed", () => {
    const kept = clip({ content: "kept" });
    saveLocalClips([kept, clip({ content: "deleted" })]);
    const full = vi.spyOn(localStorage, "setItem").mockImplementation(() => {
      throw new DOMException("quota", "QuotaExceededError");
    });
    const odd = [clip({ metadata: "not an object" as never }), clip({ metadata: 7 as never }), null as never, kept];
    expect(() => saveLocalClips(odd)).not.toThrow();
    full.mockRestore();
    forgetStoredHistory();
    expect(loadLocalClips().map((c) => c.content)).toEqual(["kept"]);
  });

  it("gives up no stored clip for a clip that does not fit even alone", () => {
    const clips = Array.from({ length: 200 }, () => clip());
    withQuota(150_000);
    saveLocalClips(clips);
    const stored = storedHistory();
    expect(stored).toHaveLength(200);
    saveLocalClips([clip({ content: "x".repeat(200_000) }), ...clips]);
    forgetStoredHistory();
    expect(loadLocalClips()).toEqual(stored);
  });
});

describe("moving a whole-list history to one record per clip", () => {
  const oldHistory = (n: number) => [
    ...Array.from({ length: n }, (_, i) => clip({ content: `old ${i}`, is_pinned: i === 3 })),
    { content: "no id", created_at: 5 },
    null,
  ];

  it("reads the list the old form held, stores it as records, removes the old key, and reads it the same way afterwards", () => {
    const old = oldHistory(30);
    localStorage.setItem(localClipsKey, JSON.stringify(old));
    const loaded = loadLocalClips();
    expect(loaded).toEqual(asWholeList(old as ClipRecord[]));
    expect(localStorage.getItem(localClipsKey)).toBeNull();
    expect(clipKeys()).toHaveLength(31);
    forgetStoredHistory();
    expect(loadLocalClips()).toEqual(loaded);
  });

  it("loses and doubles nothing when a start is cut short anywhere in the move", () => {
    const old = oldHistory(12);
    localStorage.setItem(localClipsKey, JSON.stringify(old));
    // A record of an earlier start that stopped half-way, and one of a clip the old list does not hold.
    const half = old[0] as ClipRecord;
    localStorage.setItem(clipKeyPrefix + half.id, JSON.stringify({ rank: 7, clip: half }));
    const other = clip({ content: "kept by this version before an older one ran" });
    localStorage.setItem(clipKeyPrefix + other.id, JSON.stringify({ rank: 99, clip: other }));
    const start = snapshot();
    const expected = [...asWholeList(old as ClipRecord[]), other];
    forgetStoredHistory();
    const ops = recordOps(() => loadLocalClips());
    expect(ops.length).toBeGreaterThan(10);
    for (let cut = 0; cut <= ops.length; cut++) {
      restore(start);
      ops.slice(0, cut).forEach((op) => op());
      forgetStoredHistory();
      expect(loadLocalClips()).toEqual(expected);
      expect(localStorage.getItem(localClipsKey)).toBeNull();
      expect(clipKeys()).toHaveLength(expected.length);
    }
  });

  it("keeps the records of a history an older version did not read, below the clips it wrote, once each", () => {
    // This version's records, then an older version that read only the old key: it started empty, took a copy
    // of one of the same text and one new copy.
    const kept = [clip({ content: "before the older version", content_hash: "h-a" }), clip({ content: "copied again", content_hash: "h-b" })];
    saveLocalClips(kept);
    const older = [clip({ content: "copied again", content_hash: "h-b" }), clip({ content: "new in the older version", content_hash: "h-c" })];
    localStorage.setItem(localClipsKey, JSON.stringify(older));
    forgetStoredHistory();
    const loaded = loadLocalClips().map((c) => c.content);
    expect(loaded).toEqual(["copied again", "new in the older version", "before the older version"]);
    forgetStoredHistory();
    expect(loadLocalClips().map((c) => c.content)).toEqual(loaded);
    expect(localStorage.getItem(localClipsKey)).toBeNull();
  });

  it("moves when storage cannot hold both forms at once", () => {
    const old = Array.from({ length: 100 }, () => clip());
    localStorage.setItem(localClipsKey, JSON.stringify(old));
    // Room for the records, but not for them and the old value at once.
    withQuota(Math.round(stored() * 1.5));
    expect(loadLocalClips()).toEqual(asWholeList(old));
    expect(localStorage.getItem(localClipsKey)).toBeNull();
    expect(storedHistory()).toEqual(old);
  });

  it("keeps what reads of a damaged old history, and the damaged text aside", () => {
    const old = Array.from({ length: 6 }, (_, i) => clip({ content: `entry ${i}, {"x": [${i}]}` }));
    const text = JSON.stringify(old);
    // Entry 1 holds a broken escape; the text ends inside entry 4.
    const damaged = text.slice(0, text.indexOf('"entry 4')).replace('"entry 1,', '"entry 1\\u12,');
    localStorage.setItem(localClipsKey, damaged);
    expect(loadLocalClips().map((c) => c.content)).toEqual([0, 2, 3].map((i) => `entry ${i}, {"x": [${i}]}`));
    expect(localStorage.getItem(unreadableClipsKey)).toBe(damaged);
    expect(localStorage.getItem(localClipsKey)).toBeNull();
    expect(console.warn).toHaveBeenCalled();
  });
});

describe("reading the records", () => {
  it("reads the records that hold a clip, leaves the others in storage and says so", () => {
    const [a, b, c] = [clip({ content: "a" }), clip({ content: "b" }), clip({ content: "c" })];
    localStorage.setItem(clipKeyPrefix + a.id, JSON.stringify({ rank: 3, clip: a }));
    localStorage.setItem(clipKeyPrefix + "cut", '{"rank":2,"clip":{"id":"cut","content":"hal');
    localStorage.setItem(clipKeyPrefix + "odd", "not json");
    localStorage.setItem(clipKeyPrefix + "number", '{"rank":1,"clip":7}');
    localStorage.setItem(clipKeyPrefix + b.id, JSON.stringify({ clip: b, rank: 2.5 }));
    localStorage.setItem(clipKeyPrefix + c.id, JSON.stringify({ rank: "high", clip: c }));
    expect(loadLocalClips().map((entry) => entry.content)).toEqual(["a", "b", "c"]);
    expect(console.warn).toHaveBeenCalledWith(expect.stringContaining("3 stored clip(s) could not be read"));
    saveLocalClips([clip({ content: "new" }), ...loadLocalClips()]);
    for (const key of ["cut", "odd", "number"]) expect(localStorage.getItem(clipKeyPrefix + key)).not.toBeNull();
    forgetStoredHistory();
    expect(loadLocalClips().map((entry) => entry.content)).toEqual(["new", "a", "b", "c"]);
  });

  it("reads a storage changed behind the page's back before the next save", () => {
    saveLocalClips([clip({ content: "first" })]);
    localStorage.clear();
    localStorage.setItem(configKey, "{}");
    const again = clip({ content: "second" });
    saveLocalClips([again]);
    expect(storedHistory().map((c) => c.content)).toEqual(["second"]);
  });
});

describe("saving the history clip by clip", { timeout: 60_000 }, () => {
  const picture = "data:image/png;base64," + "P".repeat(64);
  const step = fc.oneof(
    fc.record({ op: fc.constant("capture" as const), text: fc.integer({ min: 0, max: 40 }), image: fc.boolean(), big: fc.boolean() }),
    fc.record({ op: fc.constantFrom("delete" as const, "pin" as const, "upload" as const, "sort" as const, "move" as const), at: fc.nat(300) }),
  );

  it("stores the list as the whole-list form read it, writing only the records a capture, delete, pin or upload changes", () => {
    fc.assert(
      fc.property(fc.array(step, { maxLength: 320 }), (steps) => {
        localStorage.clear();
        let clips: ClipRecord[] = [];
        let previous = clips;
        for (const s of steps) {
          if (s.op === "capture") {
            const metadata = s.image
              ? { imageBase64: picture, thumbnailBase64: s.big ? "data:image/png;base64," + "T".repeat(200_000) : "data:image/png;base64,t" }
              : null;
            clips = insertCapturedClip(clips, clip({ content: `text ${s.text}`, content_hash: `h${s.text}`, clip_type: s.image ? "image" : "text", metadata }));
          } else if (s.op === "sort") {
            clips = sortClips(clips);
          } else if (clips.length > 0) {
            const target = clips[s.at % clips.length];
            if (s.op === "delete") clips = clips.filter((entry) => entry !== target);
            else if (s.op === "pin") clips = clips.map((entry) => (entry === target ? { ...entry, is_pinned: !entry.is_pinned } : entry));
            else if (s.op === "move") clips = [...clips.slice(0, s.at % clips.length).filter((e) => e !== target), target, ...clips.filter((e, i) => e !== target && i >= s.at % clips.length)].reverse();
            else clips = clips.map((entry) => (entry === target ? { ...entry, id: `server-${entry.content_hash}` } : entry));
          }
          const acted = clips !== previous;
          previous = clips;
          const writes = vi.spyOn(localStorage, "setItem");
          const removals = vi.spyOn(localStorage, "removeItem");
          saveLocalClips(clips);
          const [written, removed] = [writes.mock.calls.length, removals.mock.calls.length];
          writes.mockRestore();
          removals.mockRestore();
          // A capture that cuts the oldest clip or replaces an older copy
          // writes the new clip over the record it lets go.
          if (s.op === "capture") expect([written, removed]).toEqual([1, 0]);
          if (s.op === "delete" && acted) expect([written, removed]).toEqual([0, 1]);
          if (s.op === "pin" && acted) expect([written, removed]).toEqual([1, 0]);
          // An upload moves a clip to its server id (over its old record); a second one changes nothing.
          if (s.op === "upload") expect(written <= 1 && removed === 0).toBe(true);
          expect(storedHistory()).toEqual(JSON.parse(JSON.stringify(cutHistory(clips, maxHistoryClips).map(storedClip))));
          // A save that went by the change alone left what planning every record stores.
          const settled = snapshot();
          forgetStoredHistory();
          const again = recordOps(() => saveLocalClips(clips));
          expect(again).toHaveLength(0);
          expect(snapshot()).toEqual(settled);
        }
        forgetStoredHistory();
        expect(loadLocalClips()).toEqual(asWholeList(clips));
      }),
      { numRuns: 60 },
    );
  });

  it("loses no clip both lists hold when a save is cut short anywhere, and the next save completes it", () => {
    const captures = (n: number, from = 0) => Array.from({ length: n }, (_, i) => clip({ content: `c${from + i}` }));
    fc.assert(
      fc.property(fc.nat(40), fc.nat(40), fc.boolean(), (kept, added, reverse) => {
        localStorage.clear();
        const before = captures(kept + 5);
        saveLocalClips(before);
        const held = before.slice(0, kept);
        let after = [...captures(added, 1000), ...held];
        if (reverse) after = after.reverse();
        const start = snapshot();
        const ops = recordOps(() => saveLocalClips(after));
        for (let cut = 0; cut <= ops.length; cut++) {
          restore(start);
          ops.slice(0, cut).forEach((op) => op());
          forgetStoredHistory();
          const ids = loadLocalClips().map((c) => c.id);
          expect(new Set(ids).size).toBe(ids.length);
          for (const clipHeld of held) expect(ids).toContain(clipHeld.id);
          saveLocalClips(after);
          expect(storedHistory()).toEqual(after);
        }
      }),
      { numRuns: 25 },
    );
  });

  it("keeps records in order through many moves into one place", () => {
    let clips = Array.from({ length: 6 }, () => clip());
    saveLocalClips(clips);
    for (let i = 0; i < 200; i++) {
      clips = [clips[0], clips[clips.length - 1], ...clips.slice(1, -1)];
      saveLocalClips(clips);
    }
    expect(storedHistory()).toEqual(clips);
    expect(storedRecords().every((record) => Number.isFinite(record.rank))).toBe(true);
  });
});
