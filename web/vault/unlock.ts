// Unlocking: from the account's key material and the master passphrase to the
// vault key object, with the raw key bytes wiped as soon as they are imported.

import { derivePassphraseKey, importVaultKey, unwrapVaultKey } from "../logic/vaultCrypto";
import type { VaultKeyInfo } from "./api";

export const vaultNotSetUpMessage = "Enable Zero-Knowledge Secret Vault in Web Dashboard first.";
export const wrongPassphraseMessage = "Incorrect Master Passphrase.";

export interface UsableKeyInfo extends VaultKeyInfo {
  vault_kdf_salt: string;
  vault_wrapped_key: string;
}

/** Throws the set-up message unless the account's vault is switched on and complete. */
export function requireVaultSetUp(info: VaultKeyInfo | null): UsableKeyInfo {
  if (!info || info.vault_e2ee_enabled !== true || !info.vault_kdf_salt || !info.vault_wrapped_key) {
    throw new Error(vaultNotSetUpMessage);
  }
  return info as UsableKeyInfo;
}

/** The vault key under the passphrase exactly as typed (not trimmed). */
export async function unlockVaultKey(info: UsableKeyInfo, passphrase: string): Promise<CryptoKey> {
  const passphraseKey = await derivePassphraseKey(passphrase, info.vault_kdf_salt, info.vault_kdf_iterations);
  const raw = await unwrapVaultKey(info.vault_wrapped_key, passphraseKey);
  try {
    return await importVaultKey(raw);
  } finally {
    raw.fill(0);
  }
}

export function isTagFailure(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { name?: unknown }).name === "OperationError";
}

/** How a failed unlock reads in the sheet. */
export function unlockFailureMessage(error: unknown): string {
  if (isTagFailure(error)) return wrongPassphraseMessage;
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return message || "Failed to unlock Secret Vault.";
}
