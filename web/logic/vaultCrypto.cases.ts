// Vault cases with fixed vectors written by an independent AES-GCM and PBKDF2
// implementation (Node's crypto module), shared by the unit tests and the
// in-webview run, so the webview's own Web Cryptography API must open them.
import type { AsyncLogicCase } from "./logicCase";
import { bytesToHex, decryptClipSecret, derivePassphraseKey, encryptClipSecret, importVaultKey, unwrapVaultKey } from "./vaultCrypto";

export const vaultVector = {
  passphrase: "Quillane vault \u00e9\ud83d\udd11",
  salt: "a1b2c3d4e5f60718293a4b5c6d7e8f90",
  iterations: 1000,
  wrapped:
    "wrap:v1:0f0e0d0c0b0a090807060504:a8ff2953bc0b7424088668168330b4f7408583c9c63c42bceb3f1a5e66130930513a03139d5d0f55278294120c4f6465",
  vaultKey: "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
  payload: "enc:v2:1a2b3c4d5e6f708192a3b4c5:78ca4c5b3465d91f61e290efc2bdbc6bc359c00555c4c7d7013e654afba5ade7321d0539752ec8",
  secret: "ghp_secret z\u00fcrich \ud83d\ude00",
};

async function errorName(work: () => Promise<unknown>): Promise<string> {
  try {
    await work();
    return "no error";
  } catch (error) {
    const { name, message } = error as Error;
    return name === "Error" ? `Error: ${message}` : name;
  }
}

const vaultKey = () => importVaultKey(hexBytes(vaultVector.vaultKey));
function hexBytes(hex: string): Uint8Array {
  return new Uint8Array(hex.match(/../g)!.map((pair) => parseInt(pair, 16)));
}

export const vaultCases: AsyncLogicCase[] = [
  {
    name: "a wrapped key from another implementation unwraps",
    actual: async () => {
      const key = await derivePassphraseKey(vaultVector.passphrase, vaultVector.salt, vaultVector.iterations);
      return bytesToHex(await unwrapVaultKey(vaultVector.wrapped, key));
    },
    expected: vaultVector.vaultKey,
  },
  {
    name: "a payload from another implementation decrypts",
    actual: async () => decryptClipSecret(vaultVector.payload, await vaultKey()),
    expected: vaultVector.secret,
  },
  {
    name: "our payload round-trips and has 2n + 64 characters",
    actual: async () => {
      const key = await vaultKey();
      const payload = await encryptClipSecret(vaultVector.secret, key);
      return [payload.length, /^enc:v2:[0-9a-f]{24}:[0-9a-f]+$/.test(payload), await decryptClipSecret(payload, key)];
    },
    expected: [2 * 23 + 64, true, vaultVector.secret],
  },
  {
    name: "a trailing space in the passphrase fails the tag check",
    actual: async () => {
      const key = await derivePassphraseKey(vaultVector.passphrase + " ", vaultVector.salt, vaultVector.iterations);
      return errorName(() => unwrapVaultKey(vaultVector.wrapped, key));
    },
    expected: "OperationError",
  },
  {
    name: "one changed digit of a payload fails the tag check",
    actual: async () => errorName(async () => decryptClipSecret(vaultVector.payload.replace(/8$/, "9"), await vaultKey())),
    expected: "OperationError",
  },
  {
    name: "a ciphertext shorter than the tag fails the tag check",
    actual: async () => errorName(async () => decryptClipSecret("enc:v2:1a2b3c4d5e6f708192a3b4c5:00ff", await vaultKey())),
    expected: "OperationError",
  },
  {
    name: "an empty nonce fails the tag check",
    actual: async () => errorName(async () => decryptClipSecret("enc:v2::" + vaultVector.payload.split(":")[3], await vaultKey())),
    expected: "OperationError",
  },
  {
    name: "a payload of another version is malformed",
    actual: async () => errorName(async () => decryptClipSecret(vaultVector.payload.replace("enc:v2", "enc:v1"), await vaultKey())),
    expected: "Error: Invalid E2EE clip payload format",
  },
  {
    name: "a wrapped key of another shape is malformed",
    actual: async () => errorName(async () => unwrapVaultKey("wrap:v1:00", await vaultKey())),
    expected: "Error: Invalid wrapped vault key format",
  },
  {
    name: "keys are not extractable",
    actual: async () => {
      const key = await vaultKey();
      // Engines name the refusal differently; that it is refused is what counts.
      return [key.extractable, (await errorName(() => crypto.subtle.exportKey("raw", key))) !== "no error"];
    },
    expected: [false, true],
  },
];
