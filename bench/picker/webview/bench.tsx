// Runs inside the real webview (tests/webview-harness): mounts the picker
// with 250 stored clips and times, in the engine the product uses, the
// first render of the list, search keystrokes and ArrowDown.
//
// Each timed change starts inside a frame's animation callback, the latest
// moment an input event can land and still be shown in that frame. Then:
// - script: our code and Preact, until the new tree is in the document;
// - layout: then the engine's style and layout, forced at once;
// - next frame: the next animation frame, which comes once the engine has
//   painted this one. With every share under one frame period this is the
//   period itself (about 16.7 ms at 60 Hz). (A task queued during the frame
//   runs only just before the next one here, so it tells nothing more.)
// An idle frame (no change at all) is measured the same way in the same run
// as the baseline to read the figures against.
//
// Diagnostics run the same keystrokes with one costly effect of the style
// sheet switched off at a time, to tell which of them the frame pays for.

import { options, render } from "preact";
import { App } from "../../../web/app/App";
import { forgetStoredHistory, saveLocalClips } from "../../../web/app/storage";
import { createAppStore } from "../../../web/app/store/appStore";
import type { AppStore } from "../../../web/app/store/appStore";
import "../../../web/app/style.css";
import { visibleClips } from "../../../web/app/clipView";
import { sampleClips } from "./sampleClips";

const ipc = window.__quillane_ipc!;
const report = (text: string) => ipc.invoke("harness_report", { text });
const frame = () => new Promise<number>((resolve) => requestAnimationFrame(() => resolve(performance.now())));
// Preact renders a state change in a microtask; a few awaits let it finish
// without giving the engine a chance to lay out or paint in between.
const settle = async () => {
  for (let i = 0; i < 4; i++) await Promise.resolve();
};
const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fmt = (value: number) => value.toFixed(1);
// Options from the environment of bench/picker/webview_bench.mjs, e.g. PICKER_BENCH="rounds=8&diagnostics=0".
declare const __PICKER_BENCH__: string;
const benchOptions = new URLSearchParams(__PICKER_BENCH__);
const ROUNDS = Number(benchOptions.get("rounds") ?? "4");

interface Timing {
  script: number[];
  layout: number[];
  next: number[];
}
const timing = (): Timing => ({ script: [], layout: [], next: [] });

/** Times one change made at the start of a frame, as described above. */
async function timeChange(into: Timing, change: () => void, laidOut: () => void) {
  await frame();
  // Start inside the animation callback of a fresh frame.
  const start = await new Promise<number>((resolve) => requestAnimationFrame(() => resolve(performance.now())));
  change();
  await settle();
  into.script.push(performance.now() - start);
  laidOut();
  into.layout.push(performance.now() - start);
  into.next.push((await frame()) - start);
}

const mean = (values: number[]) => values.reduce((sum, value) => sum + value, 0) / Math.max(1, values.length);
// The engine's clock counts whole milliseconds here, so medians sit on 16 or
// 17; the means and the share of changes whose next frame came more than
// 20 ms after (a frame that did not fit its period) tell apart what the
// medians round together.
const late = (values: number[]) => values.filter((value) => value > 20).length;
const summary = (t: Timing) =>
  `script ${fmt(median(t.script))} ms, layout ${fmt(median(t.layout))} ms, next frame ${fmt(median(t.next))} ms (medians of ${t.script.length}); ` +
  `means ${fmt(mean(t.script))} / ${fmt(mean(t.layout))} / ${fmt(mean(t.next))} ms; next frame over 20 ms: ${late(t.next)} of ${t.next.length}`;

/**
 * Marks for bench/picker/page_timing.py, which reads the CPU time of the
 * webview's processes at each: `count` changes happened in between. A short
 * pause lets the reading fall while the page is idle.
 */
const pause = () => new Promise((resolve) => setTimeout(resolve, 50));
async function cpuMark(what: "start" | "end", name: string, count = 0) {
  await pause();
  await report(`cpu mark: ${what} ${name}${what === "end" ? ` ${count}` : ""}`);
  await pause();
}

const cardCount = () => document.querySelectorAll(".clip-card").length;
/** Waits until the list stops growing (the cards below the first ones come in batches). */
const settled = async () => {
  let last = -1;
  while (cardCount() !== last) {
    last = cardCount();
    await frame();
    await frame();
  }
};

const shownCount = () => document.querySelectorAll(".clip-card:not(.waiting)").length;
/** Whether the shown cards reach the bottom of the list's view (or every card is shown). */
function viewFilled(): boolean {
  const list = document.querySelector<HTMLElement>(".clip-list");
  const shown = document.querySelectorAll<HTMLElement>(".clip-card:not(.waiting)");
  if (!list || !document.querySelector(".clip-card.waiting")) return true;
  const last = shown[shown.length - 1];
  return Boolean(last) && last.getBoundingClientRect().bottom >= list.getBoundingClientRect().bottom;
}

/**
 * Search keystrokes that narrow the list and bring all of it back. Besides
 * the times, counts the keystrokes whose first frame left part of the view
 * without cards (`unfilled`: there should be none) and those after whose
 * frame more cards were shown without any scrolling (`shownLater`: the
 * cards a keystroke shows at once fill the view, and the ones below it come
 * with the check after its frame).
 */
async function keystrokes(input: HTMLInputElement, rounds: number) {
  const narrow = timing();
  const back = timing();
  const checks = { unfilled: 0, shownLater: 0, count: 0 };
  const list = () => (document.querySelector(".clip-list") ?? document.querySelector(".empty-state"))!;
  const queries = ["q", "d", "#desktop", "terminal", "zzz", "1"];
  for (let round = 0; round < rounds; round++) {
    for (const query of queries) {
      for (const [text, into] of [[query, narrow], ["", back]] as const) {
        await timeChange(
          into,
          () => {
            input.value = text;
            input.dispatchEvent(new Event("input", { bubbles: true }));
          },
          () => list().getBoundingClientRect(),
        );
        const first = shownCount();
        checks.count++;
        if (!viewFilled()) checks.unfilled++;
        await settled();
        if (shownCount() > first) checks.shownLater++;
      }
    }
  }
  return { narrow, back, checks };
}

/**
 * Someone typing at ten keys a second, each key starting in a frame's
 * animation callback as in `timeChange`, but without waiting for the list to
 * become whole in between: a key often lands while the cards below the first
 * ones are still coming in. Times each key's next frame, and every frame
 * in between (`frames`: the time from one frame to the next).
 */
async function typing(input: HTMLInputElement, rounds: number) {
  const keys = timing();
  const frames: number[] = [];
  const words = ["terminal", "#desktop", "q1"];
  for (let round = 0; round < rounds; round++) {
    for (const word of words) {
      const texts = [...word].map((_, i) => word.slice(0, i + 1));
      texts.push(...texts.slice(0, -1).reverse(), "");
      let last = await frame();
      for (const text of texts) {
        // Frames pass until a tenth of a second since the last key.
        let now = await frame();
        while (now - last < 100) {
          const next = await frame();
          frames.push(next - now);
          now = next;
        }
        last = now;
        input.value = text;
        input.dispatchEvent(new Event("input", { bubbles: true }));
        await settle();
        keys.script.push(performance.now() - now);
        document.querySelector(".clip-list")?.getBoundingClientRect();
        keys.layout.push(performance.now() - now);
        const next = await frame();
        keys.next.push(next - now);
        frames.push(next - now);
      }
      await settled();
    }
  }
  return { keys, frames };
}

/**
 * Repaints the list's whole area `count` times, one frame each, changing no
 * card: the list's background flips between two colours that look alike.
 * The web process's CPU per repaint (read at the marks around) is what
 * painting the cards in view costs, apart from script, style and layout.
 */
async function repaints(count: number) {
  const list = document.querySelector<HTMLElement>(".clip-list")!;
  const next: number[] = [];
  for (let i = 0; i < count; i++) {
    const start = await frame();
    list.style.backgroundColor = i % 2 ? "rgba(128, 128, 128, 0.002)" : "rgba(128, 128, 128, 0.001)";
    next.push((await frame()) - start);
  }
  list.style.backgroundColor = "";
  return next;
}

async function arrowDowns(count: number) {
  const down = timing();
  for (let i = 0; i < count; i++) {
    await timeChange(
      down,
      () => window.dispatchEvent(new KeyboardEvent("keydown", { key: i % 40 === 39 ? "Home" : "ArrowDown", bubbles: true })),
      () => document.querySelector(".clip-card.selected")?.getBoundingClientRect(),
    );
  }
  return down;
}

/**
 * Text captures while the window is hidden, as while the user works in
 * another program: the handler of "clipboard-changed" (screening, the new
 * list, saving it) and whatever the view does with the change while hidden;
 * the render of what waited, when the page is shown again after the
 * batches, is timed apart. The engine's clock
 * has whole milliseconds here, so each figure is a batch of captures in a
 * row (batches a moment apart) divided by its size.
 * Each batch starts with the first card selected, as after the picker was
 * last shown; the selection then follows its clip down.
 * `store` may have no view mounted: the same work less the view's.
 * Also counts the virtual nodes Preact diffs per capture.
 */
let captureNumber = 0;
async function captures(store: AppStore, batches: number, batchSize = 10) {
  // Hidden as the window in the tray is: the page says so, and runs no frame
  // callbacks until it is shown (they wait here and run at the show).
  Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
  const realFrame = window.requestAnimationFrame;
  const heldFrames: FrameRequestCallback[] = [];
  window.requestAnimationFrame = (callback) => {
    heldFrames.push(callback);
    return 0;
  };
  const perCapture: number[] = [];
  const nodes: number[] = [];
  let diffed = 0;
  const previous = options.diffed;
  options.diffed = (vnode) => {
    diffed++;
    previous?.(vnode);
  };
  let content = "";
  for (let batch = 0; batch < batches; batch++) {
    store.picker.selectedIndex.set(0);
    await new Promise((resolve) => setTimeout(resolve, 16));
    diffed = 0;
    const start = performance.now();
    for (let i = 0; i < batchSize; i++) {
      const n = captureNumber++;
      content = `capture bench ${n} ${Math.random().toString(36).slice(2)}`;
      store.actions.handleClipboardChange({
        kind: "text",
        content,
        contentHash: `c${n.toString(16).padStart(63, "0")}`,
        imageBase64: null,
        width: null,
        height: null,
        sourceDomain: "app:Terminal",
        copiedAt: new Date().toISOString(),
      });
      await settle();
    }
    perCapture.push((performance.now() - start) / batchSize);
    nodes.push(diffed / batchSize);
  }
  options.diffed = previous;
  // Shown again: the view renders what waited while hidden.
  delete (document as { hidden?: boolean }).hidden;
  window.requestAnimationFrame = realFrame;
  const showStart = performance.now();
  for (const callback of heldFrames.splice(0)) callback(showStart);
  document.dispatchEvent(new Event("visibilitychange"));
  await settle();
  const shown = performance.now() - showStart;
  if (store.clips.list.get()[0]?.content !== content) throw new Error("a capture was not stored");
  return { perCapture, nodes, content, shown };
}

// Effects of the style sheet that the diagnostics switch off, one at a time.
const diagnosticEffects: Array<[string, string]> = [
  ["nothing switched off (the baseline of these lines)", ""],
  ["no icon masks", ".icon, .glyph::before { -webkit-mask-image: none !important; mask-image: none !important; }"],
  ["no card icons", ".glyph::before { display: none !important; }"],
  ["no rounded corners", "* { border-radius: 0 !important; }"],
  ["no box shadows", "* { box-shadow: none !important; }"],
  ["card shadows without their blur", ":root, [data-theme] { --card-shadow: 0 0 0 1px rgba(15, 23, 42, .06) !important; }"],
  ["card ring drawn as an outline", ".clip-card:not(.selected) { box-shadow: 0 1px 2px rgba(15, 23, 42, .04) !important; outline: 1px solid rgba(15, 23, 42, .06); }"],
  ["no transitions or animations", "* { transition: none !important; animation: none !important; }"],
  ["no opacity below 1", ".row-actions { opacity: 1 !important; }"],
  ["one font family", "body, .badge.lang, .mono, .clip-content.mono { font-family: sans-serif !important; }"],
  ["no line clamp", ".clip-content { display: block !important; -webkit-line-clamp: none !important; max-height: 35px; }"],
  ["no row actions", ".row-actions { display: none !important; }"],
  ["cards contained", ".clip-card { contain: layout paint style; }"],
  ["no card text drawn", ".clip-card { color: transparent !important; } .clip-card * { color: transparent !important; }"],
  ["row opacity on glyphs", ".row-actions { opacity: 1 !important; } .clip-card:not(:hover):not(.selected) .row-actions .glyph::before { opacity: .8; }"],
  ["row colour mixed", ".row-actions { opacity: 1 !important; } .clip-card:not(:hover):not(.selected) .row-actions .glyph::before { background-color: color-mix(in srgb, currentColor 80%, transparent); }"],
  ["buttons not positioned", "[data-tip] { position: static !important; }"],
  ["buttons positioned", "[data-tip] { position: relative; }"],
  ["no overflow clips", ".clip-content, .clip-source-text { overflow: visible !important; }"],
  ["no row opacity layer", ".row-actions { opacity: 1 !important; }"],
  ["no card painted", ".clip-card { visibility: hidden !important; }"],
  ["no font features", "body { font-feature-settings: normal !important; }"],
  ["no card backgrounds", ".clip-card, .clip-card * { background: none !important; box-shadow: none !important; border-color: transparent !important; }"],
];

// Paint alone, effects taking turns: PICKER_BENCH="paint=word,word" repaints
// the list's area in blocks, one block per effect in turn (the baseline
// first), so the machine's load weighs on each alike; page_timing.py
// reports the median CPU per repaint over the blocks of each.
// With paintAt=start it runs before the other measures, over the sample cards
// (at the end, the list holds the captures' cards).
async function paintBlocks() {
  const paintWords = benchOptions.get("paint");
  if (!paintWords) return;
  {
    const chosen = diagnosticEffects.filter(([name], i) => i === 0 || paintWords.split(",").some((word) => name.includes(word)));
    for (let block = 0; block < Number(benchOptions.get("blocks") ?? "8"); block++) {
      for (const [name, css] of chosen) {
        const style = document.createElement("style");
        style.textContent = css;
        document.head.append(style);
        await frame();
        await frame();
        const mark = `paint-${name.split(" ").slice(0, 4).join("-").replace(/[^a-z-]/g, "")}`;
        await cpuMark("start", mark);
        await repaints(30);
        await cpuMark("end", mark, 30);
        style.remove();
      }
    }
  }
}

async function main() {
  // The history as a run of the program leaves it, read afresh at mount.
  saveLocalClips(sampleClips(250));
  forgetStoredHistory();
  const root = document.getElementById("root")!;
  await frame();
  const mountStart = performance.now();
  const store = createAppStore();
  render(<App store={store} />, root);
  root.getBoundingClientRect();
  const mounted = performance.now();
  const painted = await frame();
  await report(`mount with ${cardCount()} cards: ${fmt(mounted - mountStart)} ms to layout, ${fmt(painted - mountStart)} ms to the next frame`);
  await settled();

  const clips = sampleClips(250);
  const collections = new Map();
  const filterStart = performance.now();
  for (let i = 0; i < 100; i++) visibleClips(clips, { filter: "all", search: i % 2 ? "q" : "terminal", activeCollectionId: null, collections });
  await report(`visible list over 250 clips: ${((performance.now() - filterStart) / 100).toFixed(3)} ms per pass`);

  const input = document.querySelector<HTMLInputElement>(".search-input")!;
  // Warm up: the first keystrokes pay for compiling and font look-ups.
  await keystrokes(input, 1);
  if (benchOptions.get("paintAt") === "start") await paintBlocks();

  const idle = timing();
  await cpuMark("start", "idle-frame");
  for (let i = 0; i < 30; i++) await timeChange(idle, () => {}, () => document.body.getBoundingClientRect());
  await cpuMark("end", "idle-frame", idle.next.length * 3);
  await report(`idle frame (baseline): ${summary(idle)}`);
  {
    await cpuMark("start", "repaint");
    const next = await repaints(90);
    await cpuMark("end", "repaint", next.length);
    await report(`repainting the list's area with the first cards in view: next frame median ${fmt(median(next))} ms, mean ${fmt(mean(next))} ms`);
  }

  await cpuMark("start", "search-keystroke");
  const { narrow, back, checks } = await keystrokes(input, ROUNDS);
  await cpuMark("end", "search-keystroke", narrow.next.length + back.next.length);
  await report(`search keystroke that narrows the list: ${summary(narrow)}`);
  await report(`search keystroke that brings back all 250: ${summary(back)}`);
  const both: Timing = {
    script: [...narrow.script, ...back.script],
    layout: [...narrow.layout, ...back.layout],
    next: [...narrow.next, ...back.next],
  };
  await report(`search keystroke over 250 clips: ${summary(both)}`);
  await report(
    `search keystroke's shown cards: view left partly empty after ${checks.unfilled} of ${checks.count}, ` +
      `more shown in a later frame after ${checks.shownLater} of ${checks.count}`,
  );

  input.value = "q";
  input.dispatchEvent(new Event("input", { bubbles: true }));
  await frame();
  await frame();
  const clearFrom = performance.now();
  input.value = "";
  input.dispatchEvent(new Event("input", { bubbles: true }));
  await settled();
  await report(`clearing the search until all 250 cards are in the document: ${fmt(performance.now() - clearFrom)} ms`);

  {
    await cpuMark("start", "typing-key");
    const { keys, frames } = await typing(input, Math.max(1, ROUNDS / 2));
    await cpuMark("end", "typing-key", keys.next.length);
    await report(`typing at ten keys a second, each key: ${summary(keys)}`);
    await report(
      `typing at ten keys a second, every frame: median ${fmt(median(frames))} ms, mean ${fmt(mean(frames))} ms, ` +
        `over 20 ms: ${late(frames)} of ${frames.length}, longest ${fmt(Math.max(...frames))} ms`,
    );
  }

  // Scrolling shows the waiting cards: scrolled step by step to the end, the
  // cards in view are always laid out, and at the end the last one is in view.
  {
    const list = document.querySelector<HTMLElement>(".clip-list")!;
    const problems: string[] = [];
    for (let step = 0; step < 400 && list.scrollTop + list.clientHeight < list.scrollHeight - 1; step++) {
      list.scrollTop += list.clientHeight * 0.7;
      await frame();
      await frame();
      const view = list.getBoundingClientRect();
      const inView = [...list.querySelectorAll<HTMLElement>(".clip-card")].filter((card) => {
        const box = card.getBoundingClientRect();
        return box.height > 0 && box.bottom > view.top && box.top < view.bottom;
      });
      if (inView.length === 0) problems.push(`no card in view at ${list.scrollTop}`);
    }
    const last = [...list.querySelectorAll<HTMLElement>(".clip-card")].at(-1)!.getBoundingClientRect();
    if (!(last.height > 0 && last.bottom <= list.getBoundingClientRect().bottom + 1)) problems.push("the last card is not in view at the end");
    await report(`scroll check: ${problems.length ? problems.slice(0, 3).join("; ") : "ok"}`);
    list.scrollTop = 0;
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Home", ctrlKey: true, bubbles: true }));
    await frame();
  }
  await cpuMark("start", "arrow-down");
  const down = await arrowDowns(ROUNDS * 20);
  await cpuMark("end", "arrow-down", down.next.length);
  await report(`ArrowDown over 250 clips: ${summary(down)}`);

  window.dispatchEvent(new KeyboardEvent("keydown", { key: "Home", ctrlKey: true, bubbles: true }));
  await settled();
  // The same history in a store with no view: what a capture costs without rendering.
  const viewless = createAppStore();
  await captures(store, 3); // warm up
  await captures(viewless, 3);
  const withView: number[] = [];
  const without: number[] = [];
  const nodes: number[] = [];
  const shown: number[] = [];
  for (let round = 0; round < ROUNDS * 3; round++) {
    const measured = await captures(store, 4);
    if (document.querySelector(".clip-card .clip-content")?.textContent !== measured.content) {
      throw new Error("the last capture is not the first card");
    }
    withView.push(...measured.perCapture);
    nodes.push(...measured.nodes);
    shown.push(measured.shown);
    without.push(...(await captures(viewless, 4)).perCapture);
  }
  const fmt2 = (value: number) => value.toFixed(2);
  await report(
    `capture while hidden over 250 clips (one cut): ${fmt2(median(withView))} ms with the picker, ${fmt2(median(without))} ms without, ` +
      `view ${fmt2(median(withView) - median(without))} ms, ${fmt(median(nodes))} virtual nodes diffed (medians of ${withView.length} batches of 10); ` +
      `the render on the next show of what the 40 captures before it changed: ${fmt(median(shown))} ms (median of ${shown.length})`,
  );

  if (benchOptions.get("paintAt") !== "start") await paintBlocks();

  if (benchOptions.get("diagnostics") !== "0") {
    const effects = diagnosticEffects;
    // The scroll above showed every card: the first keystrokes after it take
    // them down, which the baseline line would pay alone.
    await keystrokes(input, 1);
    const only = benchOptions.get("effects");
    for (const [name, css] of effects.filter(([name], i) => i === 0 || !only || only.split(",").some((word) => name.includes(word)))) {
      const style = document.createElement("style");
      style.textContent = css;
      document.head.append(style);
      await frame();
      const mark = `diagnostic-keystroke-${name.split(" ").slice(0, 4).join("-").replace(/[^a-z-]/g, "")}`;
      await cpuMark("start", mark);
      const result = await keystrokes(input, Math.max(2, ROUNDS / 3));
      await cpuMark("end", mark, result.narrow.next.length + result.back.next.length);
      const downs = await arrowDowns(40);
      await cpuMark("start", mark.replace("keystroke", "repaint"));
      await repaints(60);
      await cpuMark("end", mark.replace("keystroke", "repaint"), 60);
      style.remove();
      await report(
        `diagnostic, ${name}: keystroke narrowing ${fmt(median(result.narrow.next))} / back ${fmt(median(result.back.next))} ms to the next frame ` +
          `(layout mark, means: ${fmt(mean(result.narrow.layout))} / ${fmt(mean(result.back.layout))} ms); ArrowDown ${fmt(median(downs.next))} ms`,
      );
    }
  }
  await ipc.invoke("harness_exit", { status: 0 });
}

main().catch(async (error) => {
  await report(`bench: FAIL ${error}`);
  await ipc.invoke("harness_exit", { status: 1 });
});
