// @vitest-environment happy-dom
// The page's first list, before its first frame: it builds the cards its
// view needs once it is laid out, not a fixed count reaching far below the
// view, and every card it builds shows its contents in that frame.
import { render } from "preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { seedHistory } from "./testing/storedHistory";
import { clip, FakeShell } from "./testing/fakeShell";

let shell: FakeShell;
let root: HTMLElement;
const heldFrames: FrameRequestCallback[] = [];

beforeEach(() => {
  localStorage.clear();
  shell = new FakeShell().install();
  root = document.body.appendChild(document.createElement("div"));
  // No frame is painted while these run: whatever waits for one stays waiting.
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => heldFrames.push(callback));
  vi.stubGlobal("cancelAnimationFrame", () => {});
  // The list module keeps the last view height it measured: each case starts with a page of its own.
  vi.resetModules();
});

afterEach(() => {
  render(null, root);
  root.remove();
  heldFrames.length = 0;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  shell.uninstall();
});

/** Lays the list out `height` pixels high (0: not laid out). */
function listHeight(height: number) {
  const real = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientHeight")!;
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
    return this.classList.contains("clip-list") ? height : (real.get!.call(this) as number);
  });
}

/** Lets the renders the first render queued (in microtasks) run, but no frame. */
async function settle() {
  for (let i = 0; i < 5; i++) await Promise.resolve();
}

describe("the first list", () => {
  it.each([
    ["the usual picker", 335],
    ["a tall window", 900],
    ["a list not laid out", 0],
  ])("builds the cards its view needs before the first frame: %s", async (_name, height) => {
    const { App } = await import("./App");
    const { createAppStore } = await import("./store/appStore");
    const { firstCardsToShow, firstShown } = await import("./shownCards");
    seedHistory(Array.from({ length: 60 }, (_, i) => clip({ id: `c-${i}`, content: `entry ${i}`, content_hash: `h-${i}` })));
    listHeight(height);

    render(<App store={createAppStore()} />, root);
    await settle();

    const expected = height > 0 ? firstCardsToShow({ viewHeight: height, scrollTop: 0 }) : firstShown;
    const cards = Array.from(root.querySelectorAll(".clip-card"));
    expect(cards.map((card) => card.querySelector(".clip-content")?.textContent)).toEqual(
      Array.from({ length: expected }, (_, i) => `entry ${i}`),
    );
    expect(root.querySelectorAll(".clip-card.waiting")).toHaveLength(0);
    // The rest follow once a frame is painted.
    expect(heldFrames.length).toBeGreaterThan(0);
  });
});
