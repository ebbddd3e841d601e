// What the vault flows ask of the product server. The application binds these
// to the signed-in session; the flows never see a token.

import type { ClipRecord } from "../sync/types";

export interface VaultKeyInfo {
  vault_e2ee_enabled: boolean;
  /** Hexadecimal PBKDF2 salt. */
  vault_kdf_salt: string | null;
  vault_kdf_iterations: number;
  /** "wrap:v1:<nonce>:<sealed key>". */
  vault_wrapped_key: string | null;
}

export type EncryptedSecretResult =
  | { ok: true; ciphertext: string; secret_label?: string }
  | { ok: false; error: string };

export type SavedClipResult = { ok: true; clip: ClipRecord } | { ok: false; error: string };

export interface VaultApi {
  /** The account's key material; null when the server gave none. */
  fetchVaultKeys(): Promise<VaultKeyInfo | null>;
  /** The stored ciphertext of a secret clip. */
  fetchEncryptedSecret(clipId: string): Promise<EncryptedSecretResult>;
  /** A new pinned secret clip of type text holding the payload. */
  createSecretClip(payload: string, label: string, kind: string, sourceDomain: string | null): Promise<SavedClipResult>;
  /** Turns an existing server clip into a secret in place. */
  encryptExistingClip(clipId: string, payload: string, label: string, kind: string): Promise<SavedClipResult>;
}
