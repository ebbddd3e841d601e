#!/usr/bin/env node
// Worst-case times of every recogniser, guesser, screener and transform over
// the adversarial table of web/tests/adversarial/worstCases.ts: for each
// subject the slowest input and its time, at each length asked for.
// Usage: node bench/logic/worst_cases.mjs [length ...]   (default 10000 40000)
//        QUILLANE_WORST_ONLY=regex restricts the subjects by name.

import { join, resolve } from "node:path";

import { withBundledEntry } from "../bundle_entry.mjs";

const webDir = resolve(import.meta.dirname, "../../web");

await withBundledEntry(join(webDir, "tests/adversarial/worstCases.ts"), ({ worstTimes }) => {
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
});
