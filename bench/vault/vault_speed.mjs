#!/usr/bin/env node
// Speed of the Secret Vault under Node's Web Cryptography: one unlock and one
// reveal with the key in memory, on the page's own code.
// Usage: node bench/vault/vault_speed.mjs [unlocks, default 5]
// The same inside the real webview: bench/vault/vault_speed_webview.py.

import { join } from "node:path";
import { withBundledEntry } from "../bundle_entry.mjs";

await withBundledEntry(join(import.meta.dirname, "vaultBench.ts"), async ({ runVaultBench, formatVaultFigures }) => {
  console.log(`Node ${process.version}`);
  for (const line of formatVaultFigures(await runVaultBench(Number(process.argv[2] ?? 5)))) console.log(line);
});
