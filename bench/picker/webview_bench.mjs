#!/usr/bin/env node
// Builds the in-webview picker benchmark page (bench/picker/webview) with the
// page's own tooling and runs it in the real webview through the test
// harness of the build folder. Prints the harness's report lines.
// Usage: node bench/picker/webview_bench.mjs [build-dir]   (under a display)

import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const here = import.meta.dirname;
const web = resolve(here, "../../web");
const buildDir = resolve(process.argv[2] ?? process.env.QUILLANE_BUILD_DIR ?? resolve(here, "../../build"));
const { build } = await import(pathToFileURL(join(web, "node_modules/vite/dist/node/index.js")).href);

const out = mkdtempSync(join(tmpdir(), "quillane-picker-bench-"));
try {
  await build({
    configFile: false,
    root: join(here, "webview"),
    base: "/",
    logLevel: "warn",
    define: { __PICKER_BENCH__: JSON.stringify(process.env.PICKER_BENCH ?? "") },
    resolve: { alias: [{ find: /^preact(\/.*)?$/, replacement: `${join(web, "node_modules/preact")}$1` }] },
    oxc: { jsx: { runtime: "automatic", importSource: "preact" } },
    build: {
      outDir: out,
      emptyOutDir: true,
      target: "es2022",
      modulePreload: false,
      reportCompressedSize: false,
      rolldownOptions: { output: { codeSplitting: false } },
    },
  });
  // The report lines pass on as they come, so a caller can act on one while
  // the page runs (page_timing.py reads the processes' CPU time at marks).
  const harness = spawn(join(buildDir, "tests", "webview-harness"), [out, "300"], { stdio: ["ignore", "pipe", "pipe"], timeout: 330_000 });
  let pending = "";
  let errors = "";
  harness.stdout.setEncoding("utf8");
  harness.stdout.on("data", (chunk) => {
    const lines = (pending + chunk).split("\n");
    pending = lines.pop() ?? "";
    for (const line of lines) if (line.includes(": ")) process.stdout.write(line + "\n");
  });
  harness.stderr.setEncoding("utf8");
  harness.stderr.on("data", (chunk) => (errors = (errors + chunk).slice(-2000)));
  const status = await new Promise((resolve) => harness.on("close", (code) => resolve(code)));
  if (pending.includes(": ")) process.stdout.write(pending + "\n");
  if (status !== 0) {
    process.stderr.write(errors);
    process.exitCode = 1;
  }
} finally {
  rmSync(out, { recursive: true, force: true });
}
