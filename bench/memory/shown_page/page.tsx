// Runs inside the real webview: mounts the picker with 250 stored clips,
// shown, and makes text captures one at a time, a few frames apart, as
// copies made behind the shown window arrive. After each batch it reports
// what the document holds: elements, cards, cards laid out, cards with
// contents, and where the selection and the list's scroll are.
import { options as preactOptions, render } from "preact";
import { App } from "../../../web/app/App";
import { forgetStoredHistory, saveLocalClips } from "../../../web/app/storage";
import { createAppStore } from "../../../web/app/store/appStore";
import "../../../web/app/style.css";
import { sampleClips } from "../../picker/webview/sampleClips";

declare const __SHOWN_PAGE__: string;
const options = new URLSearchParams(__SHOWN_PAGE__);
const CAPTURES = Number(options.get("captures") ?? "250");
const BATCH = Number(options.get("batch") ?? "25");
const RESELECT = options.get("reselect") === "1";
// Captures made while the page is hidden, as with the window in the tray:
// the page says so and runs no frame callbacks until it is shown again.
const HIDDEN = options.get("hidden") === "1";
// A search the captures do not match: the page is shown but the list they
// would join is not, so a capture renders nothing new.
const SEARCH = options.get("search") ?? "";

const ipc = window.__quillane_ipc!;
const report = (text: string) => ipc.invoke("harness_report", { text });
const frame = () => new Promise<number>((resolve) => requestAnimationFrame(() => resolve(performance.now())));

function counts(store: ReturnType<typeof createAppStore>, n: number) {
  const list = document.querySelector<HTMLElement>(".clip-list");
  const view = list?.getBoundingClientRect();
  const cards = [...document.querySelectorAll<HTMLElement>(".clip-card")];
  const inView = cards.filter((card) => {
    const box = card.getBoundingClientRect();
    return view && box.height > 0 && box.bottom > view.top && box.top < view.bottom;
  }).length;
  const shown = cards.filter((card) => !card.classList.contains("waiting")).length;
  const built = cards.filter((card) => card.firstChild).length;
  const waitingBuilt = cards.filter((card) => card.classList.contains("waiting") && card.firstChild).length;
  return (
    `state: captures ${n}, elements ${document.getElementsByTagName("*").length}, cards ${cards.length}, ` +
    `laid out ${shown}, in view ${inView}, with contents ${built}, waiting with contents ${waitingBuilt}, ` +
    `selected ${store.picker.selectedIndex.get()}, scrollTop ${Math.round(list?.scrollTop ?? 0)}`
  );
}

async function main() {
  saveLocalClips(sampleClips(250));
  forgetStoredHistory();
  const store = createAppStore();
  render(<App store={store} />, document.getElementById("root")!);
  for (let i = 0; i < 20; i++) await frame();
  if (SEARCH) {
    store.picker.changeSearch(SEARCH);
    for (let i = 0; i < 5; i++) await frame();
  }
  await report(counts(store, 0));
  await report("mem mark: 0");
  const realFrame = window.requestAnimationFrame;
  const heldFrames: FrameRequestCallback[] = [];
  if (HIDDEN) {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
    window.requestAnimationFrame = (callback) => {
      heldFrames.push(callback);
      return 0;
    };
    document.dispatchEvent(new Event("visibilitychange"));
  }
  const pause = () => (HIDDEN ? new Promise((resolve) => setTimeout(resolve, 50)) : frame().then(frame).then(frame));
  // The virtual nodes Preact diffs, by component name, over each batch.
  let diffed = new Map<string, number>();
  preactOptions.diffed = ((previous) => (vnode) => {
    const type = vnode.type as unknown;
    const name = typeof type === "function" ? (type as { displayName?: string; name: string }).displayName || (type as { name: string }).name || "anonymous" : typeof type === "string" ? "element" : "text/fragment";
    diffed.set(name, (diffed.get(name) ?? 0) + 1);
    previous?.(vnode);
  })(preactOptions.diffed);
  for (let n = 0; n < CAPTURES; n++) {
    if (RESELECT) store.picker.selectedIndex.set(0);
    store.actions.handleClipboardChange({
      kind: "text",
      content: `shown capture ${n} ${Math.random().toString(36).slice(2)}`,
      contentHash: `d${n.toString(16).padStart(63, "0")}`,
      imageBase64: null,
      width: null,
      height: null,
      sourceDomain: "app:Terminal",
      copiedAt: new Date().toISOString(),
    });
    await pause();
    if ((n + 1) % BATCH === 0) {
      await report(counts(store, n + 1));
      const top = [...diffed].sort((a, b) => b[1] - a[1]).slice(0, 8).map(([name, count]) => `${name} ${(count / BATCH).toFixed(1)}`);
      const total = [...diffed.values()].reduce((a, b) => a + b, 0);
      await report(`diffed per capture: ${(total / BATCH).toFixed(1)} virtual nodes; ${top.join(", ")}`);
      diffed = new Map();
      await report(`mem mark: ${n + 1}`);
    }
  }
  for (const wait of [3, 27]) {
    await new Promise((resolve) => setTimeout(resolve, wait * 1000));
    await report(`mem mark: +${wait}s`);
  }
  await ipc.invoke("harness_exit", { status: 0 });
}

main().catch(async (error) => {
  await report(`page: FAIL ${error}`);
  await ipc.invoke("harness_exit", { status: 1 });
});
