// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from "vitest";
import fc from "fast-check";
import { insertCapturedClip } from "../capture";
import { captureSeqKey, forgetStoredHistory } from "../storage";
import { clip } from "../testing/fakeShell";
import { storedHistory } from "../testing/storedHistory";
import type { ClipRecord } from "../../sync/types";
import { createClipsState, storeSeqEvery } from "./clips";
import { createTimers } from "./timers";

beforeEach(() => {
  localStorage.clear();
  forgetStoredHistory();
});

describe("the capture journal", () => {
  it("drops the lines of a captured clip once the list lets it go, whatever took it", async () => {
    const dropped: string[] = [];
    const kept: string[] = [];
    const state = createClipsState(createTimers(), {
      journal: {
        keep: async (_seq, entry) => void kept.push((entry as { content_hash: string }).content_hash),
        take: async () => [],
        drop: async (hash) => void dropped.push(hash),
      },
    });
    await state.recovered;
    const [a, b] = [clip({ content_hash: "h-a" }), clip({ content_hash: "h-b" })];
    for (const captured of [a, b]) {
      state.update((clips) => insertCapturedClip(clips, captured));
      state.keepCaptured(captured);
    }
    expect(kept).toEqual(["h-a", "h-b"]);
    // Moved to the vault: the plain clip makes way for a secret record.
    state.update((clips) => [clip({ is_secret: true, content_hash: "h-secret" }), ...clips.filter((c) => c !== a)]);
    expect(dropped).toEqual(["h-a"]);
    // Its server copy (same content, another id) is no reason to drop anything.
    state.update((clips) => clips.map((c) => (c === b ? { ...b, id: "server-b" } : c)));
    expect(dropped).toEqual(["h-a"]);
  });

  it("drops the line of a clip the cut lets go: the oldest on a full history, or the new one among pinned clips only", async () => {
    const dropped: string[] = [];
    const journal = { keep: async () => {}, take: async () => [], drop: async (hash: string) => void dropped.push(hash) };
    const capture = (state: ReturnType<typeof createClipsState>, hash: string) => {
      const captured = clip({ content: hash, content_hash: hash });
      state.update((clips) => insertCapturedClip(clips, captured));
      state.keepCaptured(captured);
    };
    const full = createClipsState(createTimers(), { journal });
    await full.recovered;
    for (let i = 0; i < 252; i++) capture(full, `h${i}`);
    expect(dropped).toEqual(["h0", "h1"]);
    // Copied again: the older copy goes, its content stays.
    capture(full, "h100");
    expect(dropped).toEqual(["h0", "h1"]);

    localStorage.clear();
    forgetStoredHistory();
    dropped.length = 0;
    const pinned = createClipsState(createTimers(), { journal });
    await pinned.recovered;
    pinned.update(() => Array.from({ length: 250 }, (_, i) => clip({ is_pinned: true, content_hash: `p${i}` })));
    capture(pinned, "new");
    expect(pinned.list.get()).toHaveLength(250);
    expect(dropped).toEqual(["new"]);
  });
});

describe("the settled capture number", () => {
  /** The shell's journal as the page sees it: lines kept, dropped by content, and at start those the stored number does not settle. */
  function shellJournal(loseDrops: () => boolean) {
    let lines: { seq: number; clip: ClipRecord }[] = [];
    return {
      lines: () => lines,
      set: (next: typeof lines) => void (lines = next),
      journal: {
        keep: async (seq: number, entry: object) => void lines.push({ seq, clip: entry as ClipRecord }),
        take: async () => {
          const settled = Number(localStorage.getItem(captureSeqKey) ?? 0);
          lines = lines.filter((line) => line.seq > settled);
          return lines;
        },
        drop: async (hash: string) => {
          if (!loseDrops()) lines = lines.filter((line) => line.clip.content_hash !== hash);
        },
      },
    };
  }
  const snapshot = () => new Map(Object.keys(localStorage).map((key) => [key, localStorage.getItem(key)!]));
  const step = fc.oneof(
    { weight: 6, arbitrary: fc.record({ op: fc.constant("capture" as const), text: fc.nat(400) }) },
    { weight: 2, arbitrary: fc.record({ op: fc.constant("delete" as const), at: fc.nat(20) }) },
    { weight: 1, arbitrary: fc.record({ op: fc.constant("commit" as const) }) },
  );

  it("is stored only every few captures, and a killed run neither loses a clip it held nor brings back one whose removal was stored", async () => {
    await fc.assert(
      fc.asyncProperty(fc.array(step, { maxLength: 300 }), fc.boolean(), async (steps, loseDrops) => {
        localStorage.clear();
        const shell = shellJournal(() => loseDrops);
        const state = createClipsState(createTimers(), { journal: shell.journal });
        await state.recovered;
        let committed = snapshot();
        const seqWrites = vi.spyOn(localStorage, "setItem");
        let captures = 0;
        // Captured since storage last committed: with the shell's drop lost, their lines stay.
        let sinceCommit = new Set<string>();
        for (const s of steps) {
          if (s.op === "capture") {
            const captured = clip({ content: `text ${s.text}`, content_hash: `h${s.text}` });
            state.update((clips) => insertCapturedClip(clips, captured));
            state.keepCaptured(captured);
            captures++;
            sinceCommit.add(captured.content_hash);
          } else if (s.op === "delete") {
            const clips = state.list.get();
            if (clips.length > 0) state.update((list) => list.filter((c) => c !== clips[s.at % clips.length]));
          } else {
            committed = snapshot();
            sinceCommit = new Set();
          }
        }
        const seqStores = seqWrites.mock.calls.filter(([key]) => key === captureSeqKey).length;
        const removals = steps.filter((s) => s.op === "delete").length + Math.max(0, captures - 250);
        expect(seqStores).toBeLessThanOrEqual(Math.floor(captures / storeSeqEvery) + removals);
        seqWrites.mockRestore();

        // Every process killed: storage holds what it last committed, the journal what it was given.
        const held = new Set(state.list.get().map((c) => c.content_hash));
        localStorage.clear();
        for (const [key, value] of committed) localStorage.setItem(key, value);
        const committedHashes = new Set(storedHistory().map((c) => c.content_hash));
        forgetStoredHistory();
        const next = createClipsState(createTimers(), { journal: shell.journal });
        await next.recovered;
        const back = new Set(next.list.get().map((c) => c.content_hash));
        for (const hash of held) expect(back.has(hash)).toBe(true);
        // A clip the run had let go comes back only where storage had not
        // committed its removal yet (or, when the shell missed the drop,
        // had not committed the capture either).
        for (const hash of back) {
          expect(held.has(hash) || committedHashes.has(hash) || (loseDrops && sinceCommit.has(hash))).toBe(true);
        }
      }),
      { numRuns: 40 },
    );
  });
});
