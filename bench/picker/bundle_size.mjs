#!/usr/bin/env node
// Size of the page's built script and style sheet, raw and compressed with
// brotli at the highest quality (the form in which they are embedded).
// Usage: node bench/picker/bundle_size.mjs [dist-dir]
// Without a folder it builds the page into a temporary one first.

import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

const webDir = resolve(import.meta.dirname, "../../web");
let dist = process.argv[2];
let temporary = null;
if (!dist) {
  temporary = mkdtempSync(join(tmpdir(), "quillane-bundle-"));
  dist = temporary;
  execFileSync("npx", ["--no-install", "vite", "build", "--logLevel", "warn"], {
    cwd: webDir,
    env: { ...process.env, QUILLANE_WEB_OUT: dist },
    stdio: "inherit",
  });
}

function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}

const budget = 60 * 1024;
let total = 0;
for (const path of files(dist).filter((p) => /\.(js|css)$/.test(p)).sort()) {
  const raw = readFileSync(path);
  const compressed = brotliCompressSync(raw, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: raw.length },
  });
  total += compressed.length;
  console.log(`${path.slice(dist.length + 1).padEnd(32)} raw ${String(raw.length).padStart(7)} B  brotli ${String(compressed.length).padStart(6)} B`);
}
console.log(`script + style sheet brotli: ${total} B (${(total / 1024).toFixed(1)} KB), ${((total / budget) * 100).toFixed(0)}% of the 60 KB aim`);
if (temporary) rmSync(temporary, { recursive: true, force: true });
