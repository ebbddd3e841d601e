#!/usr/bin/env node
// Worst-case times of every recogniser, guesser, screener and transform over
// the adversarial table of web/tests/adversarial/worstCases.ts: for each
// subject the slowest input and its time, at each length asked for.
// Usage: node bench/logic/worst_cases.mjs [length ...]   (default 10000 40000)
//        QUILLANE_WORST_ONLY=regex restricts the subjects by name.

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const here = import.meta.dirname;
const webDir = resolve(here, "../../web");
const { build } = await import(pathToFileURL(join(webDir, "node_modules/vite/dist/node/index.js")).href);
const out = mkdtempSync(join(tmpdir(), "quillane-worst-bench-"));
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
      lib: { entry: join(webDir, "tests/adversarial/worstCases.ts"), formats: ["es"], fileName: () => "worstCases.mjs" },
    },
  });
  const { worstTimes } = await import(pathToFileURL(join(out, "worstCases.mjs")).href);
  const lengths = process.argv.slice(2).map(Number).filter((n) => n > 0);
  const only = process.env.QUILLANE_WORST_ONLY ? new RegExp(process.env.QUILLANE_WORST_ONLY) : null;
  console.log(`Node ${process.version}; slowest input per subject, milliseconds`);
  for (const length of lengths.length > 0 ? lengths : [10_000, 40_000]) {
    const started = performance.now();
    for (const worst of worstTimes(length, (name) => !only || only.test(name))) {
      console.log(`${String(length).padStart(6)}  ${worst.subject.padEnd(28)} ${worst.ms.toFixed(2).padStart(10)}  ${worst.input}`);
    }
    console.log(`${String(length).padStart(6)}  (whole table ${((performance.now() - started) / 1000).toFixed(1)} s)`);
  }
} finally {
  rmSync(out, { recursive: true, force: true });
}
