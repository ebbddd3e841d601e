// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import type { ClipRecord, CollectionRecord } from "../../sync/types";
import { defaultConfig } from "../storage";
import { clip } from "../testing/fakeShell";
import { cell } from "./cell";
import { createPickerState } from "./picker";

function picker(initial: ClipRecord[]) {
  const clips = cell(initial);
  const config = cell(defaultConfig());
  const state = createPickerState({ clips, config, collections: cell<CollectionRecord[]>([]) });
  return { clips, config, state };
}

describe("the selection", () => {
  it("stays on its clip when captures arrive above it or entries go", () => {
    const [a, b, c] = [clip({ content: "delay test 0.4" }), clip({ content: "delay test 0.5" }), clip({ content: "c" })];
    const { clips, state } = picker([a, b, c]);
    state.selectedIndex.set(1);
    clips.update((list) => [clip({ content: "delay test 0.6" }), ...list]);
    expect(state.selectedClip()?.content).toBe("delay test 0.5");
    clips.update((list) => [clip(), clip(), ...list]);
    expect(state.selectedIndex.get()).toBe(4);
    expect(state.selectedClip()).toBe(b);
    clips.update((list) => list.filter((entry) => entry !== a));
    expect(state.selectedClip()).toBe(b);
    // A server answer that replaces the local entry keeps the selection by content.
    clips.update((list) => [clip({ content: "new" }), ...list.map((e) => (e === b ? { ...b, id: "server-1" } : e))]);
    expect(state.selectedClip()).toMatchObject({ id: "server-1", content: "delay test 0.5" });
    // A deleted selection leaves the index where it was.
    const index = state.selectedIndex.get();
    clips.update((list) => list.filter((entry) => entry.id !== "server-1"));
    expect(state.selectedIndex.get()).toBe(index);
  });

  it("starts again at the first card on a search, filter or collection change and then follows again", () => {
    const target = clip({ content: "needle two" });
    const { clips, config, state } = picker([clip({ content: "needle one" }), target, clip({ content: "hay" })]);
    state.selectedIndex.set(2);
    state.changeSearch("needle");
    expect(state.selectedIndex.get()).toBe(0);
    state.selectedIndex.set(1);
    clips.update((list) => [clip({ content: "needle three" }), ...list]);
    expect(state.selectedClip()).toBe(target);
    state.changeFilter("code");
    expect(state.selectedIndex.get()).toBe(0);
    state.changeFilter("all");
    state.changeSearch("");
    state.selectedIndex.set(2);
    config.set({ ...config.get(), activeCollectionId: "col" });
    state.selectedIndex.set(0);
    clips.update((list) => [clip({ collection_id: "col" }), ...list]);
    expect(state.selectedIndex.get()).toBe(0);
  });
});
