// Vault cryptography: the passphrase key (PBKDF2 with HMAC-SHA-256), the
// wrapped vault key and the encrypted secret payload (AES-256-GCM), in the
// text formats shared with the product's other clients.
//
// Every byte string handed to a primitive is first copied into a fresh buffer
// of its exact size, so no primitive sees a view into a larger buffer and the
// caller may wipe its own copy at once. Keys are never extractable.
//
// A failed tag check (wrong passphrase or key, altered or truncated data, a
// malformed nonce) surfaces as the Web Cryptography API's "OperationError";
// format faults are plain errors with fixed messages.

export const defaultKdfIterations = 600_000;

const WRAP_PREFIX = "wrap";
const WRAP_VERSION = "v1";
const PAYLOAD_PREFIX = "enc";
const PAYLOAD_VERSION = "v2";
const NONCE_BYTES = 12;
const TAG_BITS = 128;
const VAULT_KEY_BYTES = 32;

function subtle(): SubtleCrypto {
  return globalThis.crypto.subtle;
}

function freshCopy(bytes: Uint8Array): Uint8Array<ArrayBuffer> {
  const copy = new Uint8Array(bytes.length);
  copy.set(bytes);
  return copy;
}

/** Lower-case hexadecimal, two digits per byte. */
export function bytesToHex(bytes: Uint8Array | ArrayBuffer): string {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  let out = "";
  for (const byte of view) out += byte.toString(16).padStart(2, "0");
  return out;
}

/**
 * Reads hexadecimal two characters at a time, in either case. It does not
 * validate: an odd final character is ignored and a pair that is not
 * hexadecimal gives a wrong byte, so malformed text fails at decryption.
 */
export function hexToBytes(hex: string): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(Math.floor(hex.length / 2));
  for (let i = 0; i < bytes.length; i++) bytes[i] = parseInt(hex.slice(2 * i, 2 * i + 2), 16);
  return bytes;
}

/** Derives the AES-GCM key that unwraps the vault key from the master passphrase exactly as typed. */
export async function derivePassphraseKey(
  passphrase: string,
  saltHex: string,
  iterations: number = defaultKdfIterations,
): Promise<CryptoKey> {
  const secret = freshCopy(new TextEncoder().encode(passphrase));
  try {
    const base = await subtle().importKey("raw", secret, "PBKDF2", false, ["deriveKey"]);
    return await subtle().deriveKey(
      { name: "PBKDF2", hash: "SHA-256", salt: freshCopy(hexToBytes(saltHex)), iterations },
      base,
      { name: "AES-GCM", length: 256 },
      false,
      ["encrypt", "decrypt"],
    );
  } finally {
    secret.fill(0);
  }
}

async function openAesGcm(key: CryptoKey, nonceHex: string, sealedHex: string): Promise<ArrayBuffer> {
  return subtle().decrypt(
    { name: "AES-GCM", iv: freshCopy(hexToBytes(nonceHex)), tagLength: TAG_BITS },
    key,
    freshCopy(hexToBytes(sealedHex)),
  );
}

/** Opens a "wrap:v1:<nonce>:<sealed key>" text; returns the 32 raw key bytes, owned by the caller. */
export async function unwrapVaultKey(wrappedKey: string, passphraseKey: CryptoKey): Promise<Uint8Array<ArrayBuffer>> {
  const fields = wrappedKey.split(":");
  if (fields.length !== 4 || fields[0] !== WRAP_PREFIX || fields[1] !== WRAP_VERSION) {
    throw new Error("Invalid wrapped vault key format");
  }
  const plain = new Uint8Array(await openAesGcm(passphraseKey, fields[2]!, fields[3]!));
  if (plain.length !== VAULT_KEY_BYTES) {
    plain.fill(0);
    throw new Error("Unexpected unwrapped vault key length");
  }
  return plain;
}

/** Imports the raw vault key from a private copy, so the caller may wipe its bytes at once. */
export async function importVaultKey(rawKey: Uint8Array): Promise<CryptoKey> {
  const copy = freshCopy(rawKey);
  try {
    return await subtle().importKey("raw", copy, { name: "AES-GCM" }, false, ["encrypt", "decrypt"]);
  } finally {
    copy.fill(0);
  }
}

/** Encrypts a secret under the vault key with a fresh nonce: "enc:v2:<nonce>:<ciphertext and tag>". */
export async function encryptClipSecret(secret: string, vaultKey: CryptoKey): Promise<string> {
  const nonce = globalThis.crypto.getRandomValues(new Uint8Array(NONCE_BYTES));
  const plain = freshCopy(new TextEncoder().encode(secret));
  try {
    const sealed = await subtle().encrypt({ name: "AES-GCM", iv: freshCopy(nonce), tagLength: TAG_BITS }, vaultKey, plain);
    return `${PAYLOAD_PREFIX}:${PAYLOAD_VERSION}:${bytesToHex(nonce)}:${bytesToHex(sealed)}`;
  } finally {
    plain.fill(0);
  }
}

/** Decrypts an "enc:v2:…" payload; invalid UTF-8 becomes U+FFFD and a leading byte-order mark is dropped. */
export async function decryptClipSecret(payload: string, vaultKey: CryptoKey): Promise<string> {
  const fields = payload.split(":");
  if (fields.length !== 4 || fields[0] !== PAYLOAD_PREFIX || fields[1] !== PAYLOAD_VERSION) {
    throw new Error("Invalid E2EE clip payload format");
  }
  const plain = new Uint8Array(await openAesGcm(vaultKey, fields[2]!, fields[3]!));
  try {
    return new TextDecoder().decode(plain);
  } finally {
    plain.fill(0);
  }
}
