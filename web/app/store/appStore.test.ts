// @vitest-environment happy-dom
// The store works without any view: its operations change its cells, and
// stopping it leaves no timer behind.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clip, FakeShell, textChange } from "../testing/fakeShell";
import { seedHistory, storedHistory } from "../testing/storedHistory";
import { createAppStore } from "./appStore";
import { cell, memoize } from "./cell";

let shell: FakeShell;
beforeEach(() => {
  localStorage.clear();
  shell = new FakeShell().install();
});
afterEach(() => {
  vi.useRealTimers();
  shell.uninstall();
});

describe("cells", () => {
  it("tell their listeners of real changes only, and derived values are worked out once per change", () => {
    const source = cell(1);
    const heard: number[] = [];
    const off = source.subscribe(() => heard.push(source.get()));
    source.set(1);
    source.update((n) => n + 1);
    off();
    source.set(5);
    expect(heard).toEqual([2]);
    const compute = vi.fn((n: number) => ({ twice: n * 2 }));
    const derived = memoize(() => [source.get()] as const, compute);
    expect(derived()).toBe(derived());
    source.set(6);
    expect(derived().twice).toBe(12);
    expect(compute).toHaveBeenCalledTimes(2);
  });
});

describe("the application store", () => {
  it("keeps the history, the picker and the toast in one place and saves each change", async () => {
    seedHistory([clip({ content: "old", content_hash: "h-old" })]);
    const store = createAppStore();
    const stop = store.start();
    await vi.waitFor(() => expect(shell.isListening("open-dashboard-requested")).toBe(true));
    shell.emit("clipboard-changed", textChange("new text", "h-new"));
    expect(store.clips.list.get().map((c) => c.content)).toEqual(["new text", "old"]);
    expect(storedHistory()).toHaveLength(2);

    const visible = store.picker.visible();
    expect(store.picker.visible()).toBe(visible);
    store.picker.changeSearch("OLD");
    expect(store.picker.visible().map((c) => c.content)).toEqual(["old"]);
    store.picker.changeSearch("");
    store.picker.selectedIndex.set(1);
    expect(store.picker.selectedClip()?.content).toBe("old");

    await store.actions.togglePin(store.picker.selectedClip()!);
    expect(store.toast.text.get()).toBe("Pinned clip");
    expect(store.clips.list.get()[1].is_pinned).toBe(true);

    shell.emit("picker-shown", null);
    expect(store.picker.selectedIndex.get()).toBe(0);
    stop();
    expect(shell.isListening("clipboard-changed")).toBe(false);
  });

  it("tells the shell of a deleted clip's content so that a new copy of it is captured again", async () => {
    seedHistory([clip({ content: "gone", content_hash: "h-gone" })]);
    const store = createAppStore();
    await store.actions.moveToTrash(store.clips.list.get()[0]);
    expect(store.clips.list.get()).toEqual([]);
    expect(shell.commands("forget_clip_content").map((c) => c.args)).toEqual([{ contentHash: "h-gone" }]);
  });

  it("refreshes the clock once a minute while visible and when shown, and stops every timer with the page", async () => {
    vi.useFakeTimers({ now: 1_000_000 });
    const store = createAppStore();
    const stop = store.start();
    const start = store.picker.now.get();
    await vi.advanceTimersByTimeAsync(59_000);
    expect(store.picker.now.get()).toBe(start);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(store.picker.now.get()).toBe(start + 60_000);
    store.actions.showToast("hello");
    store.vault.holdPendingSecret({ plaintext: "x", label: "Key", kind: "api_key", sourceDomain: null });
    stop();
    expect(vi.getTimerCount()).toBe(0);
    expect(store.toast.text.get()).toBe("hello");
  });
});
