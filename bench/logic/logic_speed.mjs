#!/usr/bin/env node
// Speed of the page logic under Node: secret screening of a 10,000-character
// text and a 250-clip badge pass. The TypeScript sources are bundled with the
// page's own Vite into a temporary folder first.
// Usage: node bench/logic/logic_speed.mjs [timed batches, default 25]
// The same figures inside the real webview: see tests/system/test_logic_in_webview.py
// (QUILLANE_LOGIC_BENCH=1 builds the harness page in benchmark mode).

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const here = import.meta.dirname;
const webDir = resolve(here, "../../web");
const { build } = await import(pathToFileURL(join(webDir, "node_modules/vite/dist/node/index.js")).href);
const out = mkdtempSync(join(tmpdir(), "quillane-logic-bench-"));
try {
  await build({
    configFile: false,
    root: webDir,
    logLevel: "warn",
    build: {
      outDir: out,
      emptyOutDir: true,
      target: "node20",
      minify: false,
      lib: { entry: join(here, "logicBench.ts"), formats: ["es"], fileName: () => "logicBench.mjs" },
    },
  });
  const { runLogicBench, formatFigures } = await import(pathToFileURL(join(out, "logicBench.mjs")).href);
  const samples = Number(process.argv[2] ?? 25);
  console.log(`Node ${process.version}, ${samples} timed batches each`);
  for (const line of formatFigures(runLogicBench(samples))) console.log(line);
} finally {
  rmSync(out, { recursive: true, force: true });
}
