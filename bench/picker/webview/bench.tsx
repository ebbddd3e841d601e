// Runs inside the real webview (tests/webview-harness): mounts the picker
// with 250 stored clips and times, in the engine the product uses, the
// first render of the list and one search keystroke (script, style and
// layout until the new list is laid out, then until the next frame).

import { render } from "preact";
import { App } from "../../../web/app/App";
import { localClipsKey } from "../../../web/app/storage";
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

async function main() {
  localStorage.setItem(localClipsKey, JSON.stringify(sampleClips(250)));
  const root = document.getElementById("root")!;
  await frame();
  const mountStart = performance.now();
  render(<App />, root);
  root.getBoundingClientRect();
  const mounted = performance.now();
  const painted = await frame();
  const cards = document.querySelectorAll(".clip-card").length;
  await report(`mount with ${cards} cards: ${(mounted - mountStart).toFixed(2)} ms to layout, ${(painted - mountStart).toFixed(2)} ms to the next frame`);

  const clips = sampleClips(250);
  const collections = new Map();
  const filterStart = performance.now();
  for (let i = 0; i < 100; i++) visibleClips(clips, { filter: "all", search: i % 2 ? "q" : "terminal", activeCollectionId: null, collections });
  await report(`visible list over 250 clips: ${((performance.now() - filterStart) / 100).toFixed(3)} ms per pass`);

  const input = document.querySelector<HTMLInputElement>(".search-input")!;
  const list = () => document.querySelector(".clip-list") ?? document.querySelector(".empty-state")!;
  const queries = ["q", "", "d", "", "#desktop", "", "terminal", "", "zzz", ""];
  const layout: number[] = [];
  const toFrame: number[] = [];
  const scriptOnly: number[] = [];
  const whole: number[] = [];
  for (let round = 0; round < 5; round++) {
    for (const query of queries) {
      await frame();
      const start = performance.now();
      input.value = query;
      input.dispatchEvent(new Event("input", { bubbles: true }));
      await settle();
      scriptOnly.push(performance.now() - start);
      list().getBoundingClientRect();
      layout.push(performance.now() - start);
      toFrame.push((await frame()) - start);
      if (query === "") {
        while (document.querySelectorAll(".clip-card").length < 250) await frame();
        whole.push(performance.now() - start);
      }
    }
  }
  const showAll = layout.filter((_, i) => queries[i % queries.length] === "");
  const narrow = layout.filter((_, i) => queries[i % queries.length] !== "");
  await report(`content-visibility supported: ${CSS.supports("content-visibility", "auto")}`);
  await report(`keystroke that narrows the list: median ${median(narrow).toFixed(2)} ms; that brings back all 250: median ${median(showAll).toFixed(2)} ms`);
  await report(`clearing the search until all 250 cards are back: median ${median(whole).toFixed(2)} ms`);
  await report(`search keystroke script and render: median ${median(scriptOnly).toFixed(2)} ms`);
  await report(`search keystroke over 250 clips: median ${median(layout).toFixed(2)} ms to layout, max ${Math.max(...layout).toFixed(2)} ms; median ${median(toFrame).toFixed(2)} ms to the next frame`);
  // Moving the selection down the full list, one key at a time.
  input.value = "";
  input.dispatchEvent(new Event("input", { bubbles: true }));
  while (document.querySelectorAll(".clip-card").length < 250) await frame();
  const moves: number[] = [];
  const moveFrames: number[] = [];
  for (let i = 0; i < 60; i++) {
    await frame();
    const start = performance.now();
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowDown", bubbles: true }));
    await settle();
    document.querySelector(".clip-card.selected")?.getBoundingClientRect();
    moves.push(performance.now() - start);
    await frame();
    moveFrames.push((await frame()) - start);
  }
  await report(`ArrowDown over 250 clips: median ${median(moves).toFixed(2)} ms to layout, max ${Math.max(...moves).toFixed(2)} ms; two frames later ${median(moveFrames).toFixed(2)} ms`);
  await ipc.invoke("harness_exit", { status: 0 });
}

main().catch(async (error) => {
  await report(`bench: FAIL ${error}`);
  await ipc.invoke("harness_exit", { status: 1 });
});
