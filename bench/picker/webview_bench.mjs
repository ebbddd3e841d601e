#!/usr/bin/env node
// Builds the in-webview picker benchmark page (bench/picker/webview) with the
// page's own tooling and runs it in the real webview through the test
// harness of the build folder. Prints the harness's report lines.
// Usage: node bench/picker/webview_bench.mjs [build-dir]   (under a display)

import { spawnSync } from "node:child_process";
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
  const run = spawnSync(join(buildDir, "tests", "webview-harness"), [out, "300"], { encoding: "utf8", timeout: 330_000 });
  process.stdout.write(run.stdout.split("\n").filter((line) => line.includes(": ")).join("\n") + "\n");
  if (run.status !== 0) {
    process.stderr.write(run.stderr.slice(-2000));
    process.exitCode = 1;
  }
} finally {
  rmSync(out, { recursive: true, force: true });
}
