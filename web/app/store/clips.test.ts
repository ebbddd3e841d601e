// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from "vitest";
import { insertCapturedClip } from "../capture";
import { clip } from "../testing/fakeShell";
import { createClipsState } from "./clips";
import { createTimers } from "./timers";

beforeEach(() => localStorage.clear());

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
});
