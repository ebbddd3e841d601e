// @vitest-environment happy-dom
// The list's cards come in runs that Preact passes over whole; these tests
// hold the list to what the user sees across the edges of those runs: the
// selection and its keys, the card brought into view, the shared tooltip,
// the cards a search keeps, and a day of captures, copies, pins, deletions
// and searches after which the cards are always the list, in order.
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/preact";
import fc from "fast-check";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { ClipRecord } from "../sync/types";
import { App } from "./App";
import { endsRun } from "./cardRuns";
import { firstCardsToShow } from "./shownCards";
import { createAppStore } from "./store/appStore";
import type { AppStore } from "./store/appStore";
import { seedHistory } from "./testing/storedHistory";
import { clip, FakeShell, textChange } from "./testing/fakeShell";

let shell: FakeShell;

beforeEach(() => {
  localStorage.clear();
  shell = new FakeShell().install();
});

afterEach(() => {
  cleanup();
  shell.uninstall();
});

/** `count` clips "entry 0" … whose ids end a run exactly at the places in `ends`. */
function history(count: number, ends: readonly number[]): ClipRecord[] {
  const clips: ClipRecord[] = [];
  for (let n = 0; clips.length < count; n++) {
    const id = `card-${n}`;
    if (endsRun(id) !== ends.includes(clips.length)) continue;
    clips.push(clip({ id, content: `entry ${clips.length}`, content_hash: `h-${clips.length}` }));
  }
  return clips;
}

async function renderApp(clips: ClipRecord[]): Promise<AppStore> {
  seedHistory(clips);
  const store = createAppStore();
  render(<App store={store} />);
  await waitFor(() => expect(shell.isListening("open-dashboard-requested")).toBe(true));
  return store;
}

const cards = () => Array.from(document.querySelectorAll<HTMLElement>(".clip-card"));
/** The text of a card, or null for one never shown (it holds no contents). */
const textOf = (card: Element) => card.querySelector(".clip-content")?.textContent ?? null;
const key = (name: string, init: Partial<KeyboardEventInit> = {}) => fireEvent.keyDown(window, { key: name, ...init });
const search = (text: string) => fireEvent.input(screen.getByPlaceholderText(/Search clips/), { target: { value: text } });

/** The cards are the visible list in order, each as its clip is now, and the selected card is the store's. */
function expectCardsAreTheList(store: AppStore) {
  const visible = store.picker.visible();
  // The list holds the cards' element and, after it, the spacer standing in for the waiting cards.
  const list = document.querySelector(".clip-list");
  if (list) {
    expect(Array.from(list.children, (child) => child.className).join(" ")).toMatch(/^clip-cards( clip-list-rest)?$/);
    expect(Array.from(list.children[0].children).every((child) => child.classList.contains("clip-card"))).toBe(true);
  }
  const shown = cards();
  expect(shown).toHaveLength(visible.length);
  shown.forEach((card, i) => {
    const text = textOf(card);
    if (text === null) return;
    expect(text).toBe(visible[i].content);
    expect(card.querySelector(".badge.pin") !== null).toBe(Boolean(visible[i].is_pinned));
  });
  // A list shorter than the selected index (its last card deleted) has none selected.
  const index = store.picker.selectedIndex.get();
  const selected = shown.filter((card) => card.classList.contains("selected"));
  expect(selected).toHaveLength(index < visible.length ? 1 : 0);
  if (selected.length === 0) return;
  expect(shown.indexOf(selected[0])).toBe(index);
  expect(textOf(selected[0])).toBe(visible[index].content);
  expect(document.querySelectorAll('[aria-current="true"]')).toEqual(document.querySelectorAll(".clip-card.selected"));
}

describe("cards in runs", () => {
  it("move the selection across the edges of runs with every key, one card selected and brought into view", async () => {
    // Runs: 0–2, 3, 4–9, 10–17, 18–29.
    const store = await renderApp(history(30, [2, 3, 9, 17]));
    const scrolled: string[] = [];
    const original = HTMLElement.prototype.scrollIntoView;
    HTMLElement.prototype.scrollIntoView = function (this: HTMLElement) {
      scrolled.push(textOf(this) ?? "");
    };
    try {
      const steps: Array<[string, Partial<KeyboardEventInit>, number]> = [
        ["ArrowDown", {}, 1],
        ["ArrowDown", {}, 2],
        ["ArrowDown", {}, 3],
        ["ArrowDown", {}, 4],
        ["ArrowUp", {}, 3],
        ["PageDown", {}, 8],
        ["PageDown", {}, 13],
        ["PageDown", {}, 18],
        ["PageUp", {}, 13],
        ["End", { ctrlKey: true }, 29],
        ["ArrowUp", {}, 28],
        ["Home", { ctrlKey: true }, 0],
      ];
      for (const [name, init, index] of steps) {
        key(name, init);
        expect(store.picker.selectedIndex.get()).toBe(index);
        expectCardsAreTheList(store);
        await waitFor(() => expect(scrolled.at(-1)).toBe(`entry ${index}`));
      }
    } finally {
      HTMLElement.prototype.scrollIntoView = original;
    }
    // The pointer over the last card of a run and then the first of the next: one tip, on the button under it.
    const copyOn = (index: number) => within(cards()[index]).getByRole("button", { name: "Copy clip" });
    fireEvent.pointerOver(copyOn(9));
    fireEvent.pointerOut(copyOn(9), { relatedTarget: copyOn(10) });
    fireEvent.pointerOver(copyOn(10));
    expect(Array.from(document.querySelectorAll('[role="tooltip"]'), (tip) => tip.parentElement)).toEqual([copyOn(10)]);
    // Only the button holding the tip is positioned for it (the style sheet's [data-tip-open]), and only while it does.
    expect(Array.from(document.querySelectorAll("[data-tip-open]"))).toEqual([copyOn(10)]);
    fireEvent.pointerOut(copyOn(10), { relatedTarget: document.body });
    expect(document.querySelectorAll('[role="tooltip"], [data-tip-open]')).toHaveLength(0);
    // Moving over a card in another run selects it.
    fireEvent.mouseMove(cards()[4], { screenX: 10, screenY: 10, clientX: 5, clientY: 5 });
    fireEvent.mouseMove(cards()[4], { screenX: 12, screenY: 14, clientX: 7, clientY: 9 });
    await waitFor(() => expect(store.picker.selectedIndex.get()).toBe(4));
    expectCardsAreTheList(store);
  });

  it("keep the cards a search keeps, wherever they stood, and render the first cards of a new list at once", async () => {
    const store = await renderApp(history(40, [2, 5, 11, 12, 16, 23, 31]));
    // Every card shown once, so each holds its contents.
    key("End", { ctrlKey: true });
    key("Home", { ctrlKey: true });
    await waitFor(() => expect(cards().every((card) => textOf(card) !== null)).toBe(true));
    const before = new Map(cards().map((card) => [textOf(card), card]));

    search("entry 1");
    const narrowed = cards();
    expect(narrowed.map(textOf)).toEqual(["entry 1", ...Array.from({ length: 10 }, (_, i) => `entry ${10 + i}`)]);
    for (const card of narrowed) expect(card).toBe(before.get(textOf(card)));
    expectCardsAreTheList(store);

    // Back to the whole list: the first batch at once, the kept cards among it the same elements, the rest soon after.
    search("");
    const first = cards();
    expect(first.length).toBeLessThan(40);
    for (const card of first) if (["entry 1", "entry 10", "entry 12"].includes(textOf(card)!)) expect(card).toBe(before.get(textOf(card)));
    await waitFor(() => expect(cards()).toHaveLength(40));
    expectCardsAreTheList(store);

    // Measured at the picker's usual height, a new search renders at once
    // only the cards that fill the view, and no waiting ones: those follow.
    const list = document.querySelector<HTMLElement>(".clip-list")!;
    Object.defineProperty(list, "clientHeight", { configurable: true, get: () => 335 });
    fireEvent.scroll(list);
    search("entry");
    expect(cards().map(textOf)).toEqual(Array.from({ length: firstCardsToShow({ viewHeight: 335, scrollTop: 0 }) }, (_, i) => `entry ${i}`));
    await waitFor(() => expect(cards()).toHaveLength(40));
    expectCardsAreTheList(store);
  });

  it("stay the list, in order, through a day of captures, copies, pins, deletions, searches and moves", async () => {
    const step = fc.oneof(
      fc.constant({ kind: "capture" as const }),
      fc.record({ kind: fc.constant("copy again" as const), at: fc.nat() }),
      fc.constantFrom({ kind: "delete" as const }, { kind: "pin" as const }),
      fc.record({ kind: fc.constant("key" as const), name: fc.constantFrom("ArrowDown", "ArrowUp", "PageDown", "PageUp", "End", "Home") }),
      fc.record({ kind: fc.constant("search" as const), text: fc.constantFrom("", "", "entry 1", "new", "2") }),
    );
    let captured = 0;
    await fc.assert(
      fc.asyncProperty(
        fc.constantFrom(12, 40, 248),
        fc.uniqueArray(fc.nat(60), { maxLength: 12 }),
        fc.array(step, { minLength: 5, maxLength: 25 }),
        async (length, ends, steps) => {
          cleanup();
          localStorage.clear();
          const store = await renderApp(history(length, ends));
          for (const action of steps) {
            const visible = store.picker.visible();
            switch (action.kind) {
              case "capture":
                captured++;
                shell.emit("clipboard-changed", textChange(`new ${captured}`, `h-new-${captured}`));
                break;
              case "copy again":
                if (visible.length) {
                  const again = visible[action.at % visible.length];
                  shell.emit("clipboard-changed", textChange(again.content, again.content_hash!));
                }
                break;
              case "delete":
                if (!store.picker.search.get()) key("Delete");
                break;
              case "pin":
                key("p", { ctrlKey: true });
                break;
              case "key":
                key(action.name, action.name === "End" || action.name === "Home" ? { ctrlKey: true } : {});
                break;
              case "search":
                search(action.text);
                break;
            }
            await waitFor(() => expectCardsAreTheList(store), { timeout: 5000 });
          }
          // The history cap held throughout.
          expect(store.clips.list.get().length).toBeLessThanOrEqual(250);
        },
      ),
      {
        numRuns: 8,
        // A search that leaves one card of a run, then the list growing behind it, once put cards after the spacer.
        examples: [[248, [2, 3, 42, 32, 4], [{ kind: "key", name: "ArrowDown" }, { kind: "delete" }, { kind: "search", text: "2" }, { kind: "capture" }]]],
      },
    );
  }, 120_000);
});
