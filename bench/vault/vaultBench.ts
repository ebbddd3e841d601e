// Costs of the Secret Vault: one unlock (PBKDF2 with 600,000 iterations,
// unwrapping the vault key and importing it) and one reveal with the key in
// memory (decrypting a payload). While the unlocks run, a 16 ms ticker on
// the same thread records its longest wait, which shows whether the page
// stays responsive (the spinner keeps turning) during an unlock.
// Runs under Node (vault_speed.mjs) and inside the real webview
// (vault_speed_webview.py), on the same code.
import { bytesToHex, defaultKdfIterations, encryptClipSecret } from "../../web/logic/vaultCrypto";
import { unlockVaultKey } from "../../web/vault/unlock";
import { decryptClipSecret } from "../../web/logic/vaultCrypto";

export interface VaultFigures {
  unlockMs: number[];
  revealMs: number[];
  longestTickGapMs: number;
}

const passphrase = "correct horse battery staple";

/** Key material as the dashboard makes it, with the page's own primitives. */
async function makeKeyMaterial() {
  const subtle = globalThis.crypto.subtle;
  const salt = globalThis.crypto.getRandomValues(new Uint8Array(16));
  const base = await subtle.importKey("raw", new TextEncoder().encode(passphrase), "PBKDF2", false, ["deriveKey"]);
  const wrapKey = await subtle.deriveKey(
    { name: "PBKDF2", hash: "SHA-256", salt, iterations: defaultKdfIterations },
    base,
    { name: "AES-GCM", length: 256 },
    false,
    ["encrypt"],
  );
  const raw = globalThis.crypto.getRandomValues(new Uint8Array(32));
  const nonce = globalThis.crypto.getRandomValues(new Uint8Array(12));
  const sealed = await subtle.encrypt({ name: "AES-GCM", iv: nonce }, wrapKey, raw);
  return {
    vault_e2ee_enabled: true,
    vault_kdf_salt: bytesToHex(salt),
    vault_kdf_iterations: defaultKdfIterations,
    vault_wrapped_key: `wrap:v1:${bytesToHex(nonce)}:${bytesToHex(sealed)}`,
  };
}

/** Reveals are timed in batches (the webview's clock counts whole milliseconds). */
const revealBatch = 50;

export async function runVaultBench(unlocks = 5, revealBatches = 8): Promise<VaultFigures> {
  const info = await makeKeyMaterial();
  let longestTickGapMs = 0;
  let last = performance.now();
  const ticker = setInterval(() => {
    const now = performance.now();
    longestTickGapMs = Math.max(longestTickGapMs, now - last);
    last = now;
  }, 16);
  const unlockMs: number[] = [];
  let key: CryptoKey | null = null;
  try {
    for (let i = 0; i < unlocks; i++) {
      const start = performance.now();
      key = await unlockVaultKey(info, passphrase);
      unlockMs.push(performance.now() - start);
    }
  } finally {
    clearInterval(ticker);
  }
  const payload = await encryptClipSecret("sk_live_4eC39HqLyjWDarjtT1zdp7dc", key!);
  const revealMs: number[] = [];
  for (let batch = 0; batch < revealBatches; batch++) {
    const start = performance.now();
    for (let i = 0; i < revealBatch; i++) await decryptClipSecret(payload, key!);
    revealMs.push((performance.now() - start) / revealBatch);
  }
  return { unlockMs, revealMs, longestTickGapMs };
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? 0;
}

function percentile(values: number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))] ?? 0;
}

export function formatVaultFigures(figures: VaultFigures): string[] {
  return [
    `unlock (PBKDF2 ${defaultKdfIterations} iterations, unwrap, import): median ${median(figures.unlockMs).toFixed(1)} ms, ` +
      `max ${Math.max(...figures.unlockMs).toFixed(1)} ms over ${figures.unlockMs.length}`,
    `reveal with the key in memory (decrypt one payload): median ${median(figures.revealMs).toFixed(3)} ms, ` +
      `slowest batch ${percentile(figures.revealMs, 1).toFixed(3)} ms (${figures.revealMs.length} batches of ${revealBatch})`,
    `longest wait of a 16 ms ticker during the unlocks: ${figures.longestTickGapMs.toFixed(1)} ms`,
  ];
}
