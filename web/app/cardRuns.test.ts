// The list's runs over generated histories: they hold the list exactly, and
// the changes a user makes (a capture, a repeated copy, a deletion, a pin, a
// search) leave every run they do not touch with its key and its clips, so
// the view can pass those runs over.
import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { textClipRecord } from "../sync/testing/clipRecord";
import type { ClipRecord } from "../sync/types";
import { insertCapturedClip } from "./capture";
import { anchorEvery, cardRuns, endsRun, tailKey } from "./cardRuns";
import type { CardRun } from "./cardRuns";

const clipOf = (id: string, pinned = false): ClipRecord => ({
  ...textClipRecord({
    id,
    user_id: "u",
    content: `text ${id}`,
    content_hash: `h-${id}`,
    source_domain: null,
    created_at: "2026-12-25T10:00:00.000Z",
  }),
  is_pinned: pinned,
});

/** Histories of up to 300 clips (the cap is 250, so a capture may cut one), a few pinned. */
const history = fc
  .uniqueArray(fc.tuple(fc.uuid(), fc.boolean()), { maxLength: 300, selector: ([id]) => id })
  .map((entries) => entries.map(([id, pin], i) => clipOf(id, pin && i % 7 === 0)));

/** The runs hold the list: in order, each clip once, at its place, and no two runs share a key. */
function expectHolds(runs: CardRun[], clips: readonly ClipRecord[]) {
  expect(runs.flatMap((run) => run.clips)).toEqual(clips);
  let place = 0;
  for (const run of runs) {
    expect(run.start).toBe(place);
    expect(run.clips.length).toBeGreaterThan(0);
    place += run.clips.length;
  }
  expect(new Set(runs.map((run) => run.key)).size).toBe(runs.length);
}

/** The keys of the runs before a change that are not there after it with the very same clips. */
function changedRuns(before: CardRun[], after: CardRun[]): Set<string> {
  const now = new Map(after.map((run) => [run.key, run]));
  const changed = new Set<string>();
  for (const run of before) {
    const next = now.get(run.key);
    if (!next || next.clips.length !== run.clips.length || next.clips.some((clip, i) => clip !== run.clips[i])) {
      changed.add(run.key);
    }
  }
  return changed;
}

const runOf = (runs: CardRun[], clip: ClipRecord) => runs.find((run) => run.clips.includes(clip))!;
const after = (runs: CardRun[], run: CardRun | undefined) => (run ? runs[runs.indexOf(run) + 1] : undefined);
const keysOf = (...runs: Array<CardRun | undefined>) => new Set(runs.filter((run) => run !== undefined).map((run) => run.key));

describe("card runs", () => {
  it("hold the list exactly, whole or its first cards, and end at about one clip in sixteen", () => {
    fc.assert(
      fc.property(history, fc.nat(320), (clips, count) => {
        const runs = cardRuns(clips, clips);
        expectHolds(runs, clips);
        for (const run of runs.slice(0, -1)) expect(endsRun(run.clips.at(-1)!.id)).toBe(true);
        expect(runs.slice(0, -1).every((run) => run.key === `run:${run.clips.at(-1)!.id}`)).toBe(true);
        expectHolds(cardRuns(clips, clips, count), clips.slice(0, count));
      }),
    );
    const ids = Array.from({ length: 4000 }, (_, i) => `${i.toString(16)}-clip-${(i * 7919) % 1000}`);
    const ends = ids.filter(endsRun).length;
    expect(ends).toBeGreaterThan(4000 / anchorEvery / 2);
    expect(ends).toBeLessThan((4000 / anchorEvery) * 2);
  });

  it("put a clip in the run of the same key whatever a search or filter leaves of the list", () => {
    fc.assert(
      fc.property(history, fc.array(fc.boolean(), { minLength: 300, maxLength: 300 }), (clips, keep) => {
        const whole = cardRuns(clips, clips);
        const visible = clips.filter((_, i) => keep[i]);
        const runs = cardRuns(visible, clips);
        expectHolds(runs, visible);
        for (const run of runs) for (const clip of run.clips) expect(runOf(whole, clip).key).toBe(run.key);
      }),
    );
  });

  it("keep every run a change does not touch: a capture, a repeated copy, a deletion, a pin", () => {
    const change = fc.oneof(
      fc.record({ kind: fc.constant("capture" as const), id: fc.uuid() }),
      fc.record({ kind: fc.constantFrom("copy again" as const, "delete" as const, "pin" as const), at: fc.nat() }),
    );
    fc.assert(
      fc.property(history, fc.array(change, { minLength: 1, maxLength: 12 }), (start, changes) => {
        let clips = start;
        for (const step of changes) {
          const before = cardRuns(clips, clips);
          let next: ClipRecord[];
          let touched: Set<string>;
          if (step.kind === "capture") {
            // In at the top; the cap may cut the oldest unpinned clip.
            next = insertCapturedClip(clips, clipOf(step.id));
            const cut = clips.find((clip) => !next.includes(clip));
            touched = keysOf(before[0], cut && runOf(before, cut));
          } else if (clips.length === 0) {
            continue;
          } else {
            const at = step.at % clips.length;
            const run = runOf(before, clips[at]);
            if (step.kind === "pin") {
              next = clips.map((clip, i) => (i === at ? { ...clip, is_pinned: !clip.is_pinned } : clip));
              touched = keysOf(run);
            } else if (step.kind === "delete") {
              next = clips.filter((_, i) => i !== at);
              // The run loses the clip; when the clip ended it, its other clips join the next run.
              touched = keysOf(run, endsRun(clips[at].id) ? after(before, run) : undefined);
            } else {
              // Copied again: the same clip moves to the top, as a capture of its content does.
              next = insertCapturedClip(clips, { ...clips[at] });
              touched = keysOf(before[0], run, endsRun(clips[at].id) ? after(before, run) : undefined);
            }
          }
          const runs = cardRuns(next, next);
          expectHolds(runs, next);
          for (const key of changedRuns(before, runs)) expect(touched).toContain(key);
          clips = next;
        }
      }),
    );
  });

  it("take a clip the history does not hold into the run before it, and keep keys apart out of order", () => {
    // Ids whose hash ends a run, and ids whose hash does not.
    const [end5, end25] = ["end-5", "end-25"].map((id) => clipOf(id));
    const [a, b] = ["a1", "b2"].map((id) => clipOf(id));
    expect([end5, end25, a, b].map((clip) => endsRun(clip.id))).toEqual([true, true, false, false]);
    // Clips of a list the history has not caught up with yet.
    expect(cardRuns([a, end5, b], [end5]).map((run) => [run.key, run.clips])).toEqual([[tailKey, [a]], ["run:end-5", [end5, b]]]);
    // A list out of the history's order meets a key twice.
    const runs = cardRuns([a, b, end25], [end5, a, end25, b]);
    expectHolds(runs, [a, b, end25]);
    expect(runs.map((run) => run.key)).toEqual(["run:end-25", tailKey, "run:end-25#2"]);
  });
});
