#!/usr/bin/env node
// Speed of the page logic under Node: secret screening of a 10,000-character
// text and a 250-clip badge pass. The TypeScript sources are bundled with the
// page's own Vite into a temporary folder first.
// Usage: node bench/logic/logic_speed.mjs [timed batches, default 25]
// The same figures inside the real webview: see tests/system/test_logic_in_webview.py
// (QUILLANE_LOGIC_BENCH=1 builds the harness page in benchmark mode).

import { join } from "node:path";
import { withBundledEntry } from "../bundle_entry.mjs";

await withBundledEntry(join(import.meta.dirname, "logicBench.ts"), ({ runLogicBench, formatFigures }) => {
  const samples = Number(process.argv[2] ?? 25);
  console.log(`Node ${process.version}, ${samples} timed batches each`);
  for (const line of formatFigures(runLogicBench(samples))) console.log(line);
});
