#!/usr/bin/env node
// Speed of the Secret Vault under Node's Web Cryptography: one unlock and one
// reveal with the key in memory, on the page's own code (bundled with the
// page's Vite into a temporary folder first).
// Usage: node bench/vault/vault_speed.mjs [unlocks, default 5]
// The same inside the real webview: bench/vault/vault_speed_webview.py.

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const here = import.meta.dirname;
const webDir = resolve(here, "../../web");
const { build } = await import(pathToFileURL(join(webDir, "node_modules/vite/dist/node/index.js")).href);
const out = mkdtempSync(join(tmpdir(), "quillane-vault-bench-"));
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
      lib: { entry: join(here, "vaultBench.ts"), formats: ["es"], fileName: () => "vaultBench.mjs" },
    },
  });
  const { runVaultBench, formatVaultFigures } = await import(pathToFileURL(join(out, "vaultBench.mjs")).href);
  console.log(`Node ${process.version}`);
  for (const line of formatVaultFigures(await runVaultBench(Number(process.argv[2] ?? 5)))) console.log(line);
} finally {
  rmSync(out, { recursive: true, force: true });
}
