// Vault material made with Node's own crypto module, an implementation
// independent of the page's: a wrapped vault key as the web dashboard makes
// it when the user switches the vault on, and secret payloads as the
// product's other clients write them.

import { createCipheriv, createDecipheriv, pbkdf2Sync, randomBytes } from "node:crypto";

export interface NodeVault {
  passphrase: string;
  /** The raw vault key. */
  key: Buffer;
  salt: string;
  iterations: number;
  wrappedKey: string;
}

function seal(key: Buffer, plain: Buffer, nonce: Buffer = randomBytes(12)): string {
  const cipher = createCipheriv("aes-256-gcm", key, nonce);
  const sealed = Buffer.concat([cipher.update(plain), cipher.final(), cipher.getAuthTag()]);
  return `${nonce.toString("hex")}:${sealed.toString("hex")}`;
}

/** A vault key wrapped under the passphrase, the way the dashboard switches the vault on. */
export function makeVault(passphrase: string, iterations = 2_000, keyBytes = 32): NodeVault {
  const key = randomBytes(keyBytes);
  const salt = randomBytes(16).toString("hex");
  const passphraseKey = pbkdf2Sync(Buffer.from(passphrase, "utf8"), Buffer.from(salt, "hex"), iterations, 32, "sha256");
  return { passphrase, key, salt, iterations, wrappedKey: `wrap:v1:${seal(passphraseKey, key)}` };
}

/** The key material as "/api/vault/keys" hands it out. */
export function vaultKeysOf(vault: NodeVault) {
  return {
    vault_e2ee_enabled: true,
    vault_kdf_salt: vault.salt,
    vault_kdf_iterations: vault.iterations,
    vault_wrapped_key: vault.wrappedKey,
  };
}

export function encryptPayload(vault: NodeVault, secret: string): string {
  return `enc:v2:${seal(vault.key, Buffer.from(secret, "utf8"))}`;
}

/** Opens a payload the page wrote; throws when it is not one of this vault. */
export function decryptPayload(vault: NodeVault, payload: string): string {
  const [prefix, version, nonceHex, sealedHex] = payload.split(":");
  if (prefix !== "enc" || version !== "v2" || !nonceHex || !sealedHex) throw new Error(`not a payload: ${payload}`);
  const sealed = Buffer.from(sealedHex, "hex");
  const decipher = createDecipheriv("aes-256-gcm", vault.key, Buffer.from(nonceHex, "hex"));
  decipher.setAuthTag(sealed.subarray(sealed.length - 16));
  return Buffer.concat([decipher.update(sealed.subarray(0, sealed.length - 16)), decipher.final()]).toString("utf8");
}
