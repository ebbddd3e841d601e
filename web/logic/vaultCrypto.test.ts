import { createCipheriv, createDecipheriv, pbkdf2Sync, randomBytes } from "node:crypto";
import { afterEach, describe, expect, test, vi } from "vitest";
import {
  bytesToHex,
  decryptClipSecret,
  defaultKdfIterations,
  derivePassphraseKey,
  encryptClipSecret,
  hexToBytes,
  importVaultKey,
  unwrapVaultKey,
} from "./vaultCrypto";
import { vaultCases } from "./vaultCrypto.cases";

// Node's own crypto module stands in for the product's other clients: it
// writes wrapped keys and payloads our functions must open, and opens ours.
function nodeSeal(key: Uint8Array, plain: Uint8Array, iv: Uint8Array = randomBytes(12)): { iv: string; sealed: string } {
  const cipher = createCipheriv("aes-256-gcm", key, iv);
  const body = Buffer.concat([cipher.update(plain), cipher.final(), cipher.getAuthTag()]);
  return { iv: Buffer.from(iv).toString("hex"), sealed: body.toString("hex") };
}

function nodeWrap(passphrase: string, saltHex: string, iterations: number, inner: Uint8Array): string {
  const kek = pbkdf2Sync(Buffer.from(passphrase, "utf8"), Buffer.from(saltHex, "hex"), iterations, 32, "sha256");
  const { iv, sealed } = nodeSeal(kek, inner);
  return `wrap:v1:${iv}:${sealed}`;
}

function nodeOpenPayload(payload: string, key: Uint8Array): string {
  const [, , ivHex, bodyHex] = payload.split(":") as [string, string, string, string];
  const body = Buffer.from(bodyHex, "hex");
  const decipher = createDecipheriv("aes-256-gcm", key, Buffer.from(ivHex, "hex"));
  decipher.setAuthTag(body.subarray(body.length - 16));
  return Buffer.concat([decipher.update(body.subarray(0, body.length - 16)), decipher.final()]).toString("utf8");
}

const salt = "00112233445566778899aabbccddeeff";
const iterations = 1_000;

async function rejection(promise: Promise<unknown>): Promise<{ name: string; message: string }> {
  try {
    await promise;
  } catch (error) {
    const { name, message } = error as Error;
    return { name, message };
  }
  throw new Error("expected a rejection");
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe("unlocking", () => {
  test("a key wrapped by another implementation unwraps to its bytes", async () => {
    const vaultKey = randomBytes(32);
    const wrapped = nodeWrap("correct horse \u00e9\ud83d\udd11", salt, iterations, vaultKey);
    const raw = await unwrapVaultKey(wrapped, await derivePassphraseKey("correct horse \u00e9\ud83d\udd11", salt, iterations));
    expect(raw).toBeInstanceOf(Uint8Array);
    expect(bytesToHex(raw)).toBe(vaultKey.toString("hex"));
  });

  test("the default iteration count is 600,000", async () => {
    expect(defaultKdfIterations).toBe(600_000);
    const vaultKey = randomBytes(32);
    const wrapped = nodeWrap("pass", salt, 600_000, vaultKey);
    expect(bytesToHex(await unwrapVaultKey(wrapped, await derivePassphraseKey("pass", salt)))).toBe(vaultKey.toString("hex"));
  });

  test("upper-case hexadecimal is accepted", async () => {
    const vaultKey = randomBytes(32);
    const wrapped = nodeWrap("pass", salt, iterations, vaultKey).toUpperCase().replace("WRAP:V1", "wrap:v1");
    const key = await derivePassphraseKey("pass", salt.toUpperCase(), iterations);
    expect(bytesToHex(await unwrapVaultKey(wrapped, key))).toBe(vaultKey.toString("hex"));
  });

  test("a lone surrogate in the passphrase is encoded as U+FFFD", async () => {
    const vaultKey = randomBytes(32);
    const wrapped = nodeWrap("a\ufffdb", salt, iterations, vaultKey);
    expect(bytesToHex(await unwrapVaultKey(wrapped, await derivePassphraseKey("a\ud800b", salt, iterations)))).toBe(vaultKey.toString("hex"));
  });

  test.each([
    ["a trailing space", "pass ", "OperationError"],
    ["a different normalisation", "caf\u0065\u0301", "OperationError"],
  ])("a passphrase with %s fails the tag check", async (_name, typed, errorName) => {
    const wrapped = nodeWrap("pass", salt, iterations, randomBytes(32));
    const key = await derivePassphraseKey(typed, salt, iterations);
    expect((await rejection(unwrapVaultKey(wrapped, key))).name).toBe(errorName);
  });

  test.each([
    ["three fields", (w: string) => w.split(":").slice(0, 3).join(":")],
    ["five fields", (w: string) => `${w}:00`],
    ["another version", (w: string) => w.replace("wrap:v1", "wrap:v2")],
    ["an upper-case word", (w: string) => w.replace("wrap:v1", "WRAP:v1")],
    ["nothing", () => ""],
  ])("a wrapped key with %s is malformed", async (_name, alter) => {
    const key = await derivePassphraseKey("pass", salt, iterations);
    const wrapped = alter(nodeWrap("pass", salt, iterations, randomBytes(32)));
    expect(await rejection(unwrapVaultKey(wrapped, key))).toEqual({ name: "Error", message: "Invalid wrapped vault key format" });
  });

  test.each([[16], [31], [33], [0]])("an inner key of %i bytes is refused", async (length) => {
    const key = await derivePassphraseKey("pass", salt, iterations);
    const wrapped = nodeWrap("pass", salt, iterations, randomBytes(length));
    expect(await rejection(unwrapVaultKey(wrapped, key))).toEqual({ name: "Error", message: "Unexpected unwrapped vault key length" });
  });

  test.each([
    ["a changed digit", (w: string) => w.slice(0, -1) + (w.endsWith("0") ? "1" : "0")],
    ["a truncated tag", (w: string) => w.slice(0, -2)],
    ["an empty nonce", (w: string) => w.replace(/^wrap:v1:[0-9a-f]+:/, "wrap:v1::")],
    ["a non-hex nonce", (w: string) => w.replace(/^wrap:v1:[0-9a-f]+:/, "wrap:v1:zzzzzzzzzzzzzzzzzzzzzzzz:")],
    ["a body shorter than the tag", (w: string) => w.replace(/:[0-9a-f]+$/, ":00ff")],
  ])("a wrapped key with %s fails the tag check", async (_name, alter) => {
    const key = await derivePassphraseKey("pass", salt, iterations);
    const wrapped = alter(nodeWrap("pass", salt, iterations, randomBytes(32)));
    expect((await rejection(unwrapVaultKey(wrapped, key))).name).toBe("OperationError");
  });

  test("keys cannot be read back", async () => {
    const passphraseKey = await derivePassphraseKey("pass", salt, iterations);
    const vaultKey = await importVaultKey(randomBytes(32));
    for (const key of [passphraseKey, vaultKey]) {
      expect(key.extractable).toBe(false);
      expect([...key.usages].sort()).toEqual(["decrypt", "encrypt"]);
      expect(key.algorithm).toMatchObject({ name: "AES-GCM", length: 256 });
      await expect(crypto.subtle.exportKey("raw", key)).rejects.toThrow();
    }
  });
});

describe("secret payloads", () => {
  test("a payload written by another implementation decrypts", async () => {
    const raw = randomBytes(32);
    const { iv, sealed } = nodeSeal(raw, Buffer.from("sk_live_secret \u00fc\ud83d\ude00", "utf8"));
    expect(await decryptClipSecret(`enc:v2:${iv}:${sealed}`, await importVaultKey(raw))).toBe("sk_live_secret \u00fc\ud83d\ude00");
  });

  test("our payload is opened by another implementation and has the documented length", async () => {
    const raw = randomBytes(32);
    const secret = "line one\nz\u00fcrich \u20ac";
    const payload = await encryptClipSecret(secret, await importVaultKey(raw));
    const bytes = Buffer.byteLength(secret, "utf8");
    expect(payload).toMatch(/^enc:v2:[0-9a-f]{24}:[0-9a-f]+$/);
    expect(payload).toHaveLength(2 * bytes + 64);
    expect(nodeOpenPayload(payload, raw)).toBe(secret);
  });

  test("the same secret encrypts to different payloads that both decrypt", async () => {
    const key = await importVaultKey(randomBytes(32));
    const [a, b] = await Promise.all([encryptClipSecret("same", key), encryptClipSecret("same", key)]);
    expect(a).not.toBe(b);
    expect(a.split(":")[2]).not.toBe(b.split(":")[2]);
    expect(await decryptClipSecret(a, key)).toBe("same");
    expect(await decryptClipSecret(b, key)).toBe("same");
  });

  test("an empty secret is the tag alone", async () => {
    const key = await importVaultKey(randomBytes(32));
    const payload = await encryptClipSecret("", key);
    expect(payload).toMatch(/^enc:v2:[0-9a-f]{24}:[0-9a-f]{32}$/);
    expect(await decryptClipSecret(payload, key)).toBe("");
  });

  test("decoding replaces invalid UTF-8 and drops a leading byte-order mark", async () => {
    const raw = randomBytes(32);
    const key = await importVaultKey(raw);
    const bom = nodeSeal(raw, Buffer.from([0xef, 0xbb, 0xbf, 0x68, 0x69]));
    const invalid = nodeSeal(raw, Buffer.from([0x61, 0xff, 0x62]));
    expect(await decryptClipSecret(`enc:v2:${bom.iv}:${bom.sealed}`, key)).toBe("hi");
    expect(await decryptClipSecret(`enc:v2:${invalid.iv}:${invalid.sealed}`, key)).toBe("a\ufffdb");
  });

  test("upper-case hexadecimal is read", async () => {
    const key = await importVaultKey(new Uint8Array(32).fill(7));
    const payload = await encryptClipSecret("x", key);
    expect(await decryptClipSecret(payload.replace(/:([0-9a-f]+):([0-9a-f]+)$/, (_m, n: string, c: string) => `:${n.toUpperCase()}:${c.toUpperCase()}`), key)).toBe("x");
  });

  test.each([
    ["three fields", "enc:v2:00"],
    ["five fields", "enc:v2:00:00:00"],
    ["version 1", "enc:v1:000000000000000000000000:00"],
    ["an upper-case word", "ENC:v2:000000000000000000000000:00"],
    ["a wrapped key", "wrap:v1:000000000000000000000000:00"],
    ["plain text", "hello"],
  ])("a payload with %s is malformed before any decryption", async (_name, payload) => {
    const key = await importVaultKey(new Uint8Array(32));
    const decrypt = vi.spyOn(crypto.subtle, "decrypt");
    expect(await rejection(decryptClipSecret(payload, key))).toEqual({ name: "Error", message: "Invalid E2EE clip payload format" });
    expect(decrypt).not.toHaveBeenCalled();
  });

  test.each([
    ["a changed first ciphertext digit", (p: string) => {
      const fields = p.split(":");
      fields[3] = (fields[3]!.startsWith("0") ? "1" : "0") + fields[3]!.slice(1);
      return fields.join(":");
    }],
    ["a changed last digit", (p: string) => p.slice(0, -1) + (p.endsWith("0") ? "1" : "0")],
    ["a ciphertext shorter than the tag", (p: string) => p.replace(/:[0-9a-f]+$/, ":0011")],
    ["an odd final digit dropped from the tag", (p: string) => p.slice(0, -1)],
    ["an empty nonce", (p: string) => p.replace(/^enc:v2:[0-9a-f]+:/, "enc:v2::")],
  ])("a payload with %s fails the tag check", async (_name, alter) => {
    const key = await importVaultKey(randomBytes(32));
    const payload = alter(await encryptClipSecret("secret value", key));
    expect((await rejection(decryptClipSecret(payload, key))).name).toBe("OperationError");
  });

  test("a payload under another vault key fails the tag check", async () => {
    const payload = await encryptClipSecret("x", await importVaultKey(randomBytes(32)));
    expect((await rejection(decryptClipSecret(payload, await importVaultKey(randomBytes(32))))).name).toBe("OperationError");
  });
});

describe("buffers handed to the primitives", () => {
  function exactFresh(value: unknown, callerBytes: Uint8Array[]): boolean {
    if (!(value instanceof Uint8Array)) return false;
    return value.byteOffset === 0 && value.buffer.byteLength === value.length && callerBytes.every((b) => b.buffer !== value.buffer);
  }

  test("the key import copies the caller's bytes, which may then be wiped", async () => {
    const backing = new Uint8Array(64).fill(9);
    const raw = backing.subarray(16, 48);
    const importKey = vi.spyOn(crypto.subtle, "importKey");
    const key = await importVaultKey(raw);
    expect(exactFresh(importKey.mock.calls[0]![1], [backing])).toBe(true);
    const payload = await encryptClipSecret("kept", key);
    raw.fill(0);
    expect(nodeOpenPayload(payload, new Uint8Array(32).fill(9))).toBe("kept");
    expect(await decryptClipSecret(payload, key)).toBe("kept");
  });

  test("salt, nonce and ciphertext reach the primitives as exact-size copies", async () => {
    const deriveKey = vi.spyOn(crypto.subtle, "deriveKey");
    const decrypt = vi.spyOn(crypto.subtle, "decrypt");
    const encrypt = vi.spyOn(crypto.subtle, "encrypt");
    const raw = randomBytes(32);
    const wrapped = nodeWrap("pass", salt, iterations, raw);
    const unwrapped = await unwrapVaultKey(wrapped, await derivePassphraseKey("pass", salt, iterations));
    const key = await importVaultKey(unwrapped);
    await decryptClipSecret(await encryptClipSecret("x", key), key);

    const saltArg = (deriveKey.mock.calls[0]![0] as Pbkdf2Params).salt;
    expect(exactFresh(saltArg, [])).toBe(true);
    for (const [params, , data] of [...decrypt.mock.calls, ...encrypt.mock.calls]) {
      expect(exactFresh((params as AesGcmParams).iv, [unwrapped])).toBe(true);
      expect(exactFresh(data, [unwrapped])).toBe(true);
      expect(params).toMatchObject({ name: "AES-GCM", tagLength: 128 });
      expect((params as AesGcmParams).additionalData).toBeUndefined();
    }
    expect(decrypt).toHaveBeenCalledTimes(2);
    expect(encrypt).toHaveBeenCalledTimes(1);
  });
});

describe("hexadecimal text", () => {
  test.each([
    ["", []], ["00ff10", [0, 255, 16]], ["ABcd", [171, 205]], ["abc", [171]], ["zz01", [0, 1]],
  ])("hexToBytes(%j)", (hex, bytes) => {
    expect([...hexToBytes(hex)]).toEqual(bytes);
  });

  test("bytesToHex writes two lower-case digits per byte", () => {
    expect(bytesToHex(new Uint8Array([0, 1, 171, 255]))).toBe("0001abff");
    expect(bytesToHex(new Uint8Array([15, 16]).buffer)).toBe("0f10");
  });
});

describe("fixed vectors shared with the webview run", () => {
  test.each(vaultCases.map((c) => [c.name, c] as const))("%s", async (_name, c) => {
    expect(await c.actual()).toEqual(c.expected);
  });
});
