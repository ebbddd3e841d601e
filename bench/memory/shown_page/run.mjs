#!/usr/bin/env node
// Builds the shown-captures page beside it and runs it in the real webview
// through the test harness of the build folder (under a display). At each
// "mem mark" the page reports, prints the web process's private memory and
// heap (anonymous private pages) from /proc.
// Usage: bench/memory/shown_page/run.sh [build-dir] (it gives this a display).
import { spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const here = import.meta.dirname;
const web = resolve(here, "../../../web");
const buildDir = resolve(process.argv[2] ?? process.env.QUILLANE_BUILD_DIR ?? resolve(here, "../../../build"));
const { build } = await import(pathToFileURL(join(web, "node_modules/vite/dist/node/index.js")).href);

/** The processes below `root` whose command name starts with `prefix`. */
function below(root, prefix) {
  const table = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const text = readFileSync(`/proc/${entry}/stat`, "utf8");
      const name = text.slice(text.indexOf("(") + 1, text.lastIndexOf(")"));
      const parent = Number(text.slice(text.lastIndexOf(")") + 2).split(" ")[1]);
      table.set(Number(entry), { name, parent });
    } catch {}
  }
  const found = [];
  for (const [pid, { name }] of table) {
    let p = pid;
    while (p > 1 && p !== root) p = table.get(p)?.parent ?? 0;
    if (p === root && name.startsWith(prefix)) found.push(pid);
  }
  return found;
}

/**
 * Private and anonymous KiB of `pid`, and the anonymous KiB of the C
 * library's heap (`[heap]`, where the graphics and font libraries
 * allocate) apart from the other anonymous mappings (the engine's own
 * allocator, which holds the DOM, style, layout and script heap).
 */
function memory(pid) {
  const smaps = readFileSync(`/proc/${pid}/smaps`, "utf8");
  let kind = "";
  const m = { private: 0, anonymous: 0, heap: 0 };
  for (const line of smaps.split("\n")) {
    const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) {
      kind = head[1];
      continue;
    }
    const field = /^(\w+):\s+(\d+) kB/.exec(line);
    if (!field) continue;
    const kib = Number(field[2]);
    if (field[1] === "Private_Clean" || field[1] === "Private_Dirty") m.private += kib;
    if (field[1] === "Anonymous") {
      m.anonymous += kib;
      if (kind === "[heap]") m.heap += kib;
    }
  }
  return m;
}

const out = mkdtempSync(join(tmpdir(), "quillane-shown-page-"));
try {
  await build({
    configFile: false,
    root: here,
    base: "/",
    logLevel: "warn",
    define: { __SHOWN_PAGE__: JSON.stringify(process.env.SHOWN_PAGE ?? "") },
    resolve: { alias: [{ find: /^preact(\/.*)?$/, replacement: `${join(web, "node_modules/preact")}$1` }] },
    oxc: { jsx: { runtime: "automatic", importSource: "preact" } },
    build: { outDir: out, emptyOutDir: true, target: "es2022", modulePreload: false, reportCompressedSize: false, rolldownOptions: { output: { codeSplitting: false } } },
  });
  const harness = spawn(join(buildDir, "tests", "webview-harness"), [out, "600"], { stdio: ["ignore", "pipe", "pipe"] });
  let pending = "";
  let errors = "";
  let first = null;
  harness.stdout.setEncoding("utf8");
  harness.stdout.on("data", (chunk) => {
    const lines = (pending + chunk).split("\n");
    pending = lines.pop() ?? "";
    for (const line of lines) {
      if (!line.includes(": ")) continue;
      const mark = /mem mark: (\S+)/.exec(line);
      if (!mark) {
        process.stdout.write(line + "\n");
        continue;
      }
      const pids = below(harness.pid, "WebKitWebProces");
      if (process.env.SMAPS_DIR) for (const pid of pids) writeFileSync(join(process.env.SMAPS_DIR, `smaps-${mark[1]}`), readFileSync(`/proc/${pid}/smaps`, "utf8"));
      const m = pids.map(memory).reduce((a, b) => ({ private: a.private + b.private, anonymous: a.anonymous + b.anonymous, heap: a.heap + b.heap }), { private: 0, anonymous: 0, heap: 0 });
      first ??= m;
      process.stdout.write(
        `memory at ${mark[1]}: web process private ${(m.private / 1024).toFixed(1)} MB, anonymous ${(m.anonymous / 1024).toFixed(1)} MB ` +
          `(+${((m.anonymous - first.anonymous) / 1024).toFixed(1)} MB since the start; ` +
          `C heap ${(m.heap / 1024).toFixed(1)} MB, +${((m.heap - first.heap) / 1024).toFixed(1)}; other anonymous +${((m.anonymous - m.heap - first.anonymous + first.heap) / 1024).toFixed(1)})\n`,
      );
    }
  });
  harness.stderr.setEncoding("utf8");
  harness.stderr.on("data", (chunk) => {
    errors = (errors + chunk).slice(-2000);
    // With JSC_logGC=1 the engine writes each collection here.
    if (process.env.JSC_logGC) process.stderr.write(chunk);
  });
  const status = await new Promise((resolve) => harness.on("close", (code) => resolve(code)));
  if (status !== 0) {
    process.stderr.write(errors);
    process.exitCode = 1;
  }
} finally {
  rmSync(out, { recursive: true, force: true });
}
