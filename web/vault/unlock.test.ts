import { afterEach, describe, expect, it, vi } from "vitest";
import { makeVault, vaultKeysOf } from "./testing/nodeVault";
import { requireVaultSetUp, unlockFailureMessage, unlockVaultKey, vaultNotSetUpMessage } from "./unlock";

afterEach(() => vi.restoreAllMocks());

describe("unlocking", () => {
  it("leaves no copy of the raw vault key bytes behind", async () => {
    const vault = makeVault("correct horse");
    const subtle = globalThis.crypto.subtle;
    const decrypted: ArrayBuffer[] = [];
    const imported: Uint8Array[] = [];
    const decrypt = subtle.decrypt.bind(subtle);
    const importKey = subtle.importKey.bind(subtle);
    vi.spyOn(subtle, "decrypt").mockImplementation(async (...args: Parameters<SubtleCrypto["decrypt"]>) => {
      const out = await decrypt(...args);
      decrypted.push(out);
      return out;
    });
    vi.spyOn(subtle, "importKey").mockImplementation(((format: string, data: BufferSource, ...rest: unknown[]) => {
      if (format === "raw" && ArrayBuffer.isView(data)) imported.push(data as Uint8Array);
      return (importKey as (...a: unknown[]) => Promise<CryptoKey>)(format, data, ...rest);
    }) as SubtleCrypto["importKey"]);

    const key = await unlockVaultKey(requireVaultSetUp(vaultKeysOf(vault)), vault.passphrase);
    expect(key.extractable).toBe(false);
    expect(key.usages.sort()).toEqual(["decrypt", "encrypt"]);
    // The unwrapped bytes, the passphrase bytes and the import's private copy are all zeros now.
    expect(decrypted).toHaveLength(1);
    expect(new Uint8Array(decrypted[0]!).every((byte) => byte === 0)).toBe(true);
    expect(imported.length).toBeGreaterThanOrEqual(2);
    for (const bytes of imported) expect(bytes.every((byte) => byte === 0)).toBe(true);
  });

  it("derives from the passphrase exactly as typed", async () => {
    const vault = makeVault("trailing ");
    const info = requireVaultSetUp(vaultKeysOf(vault));
    await expect(unlockVaultKey(info, "trailing ")).resolves.toBeDefined();
    const failure = await unlockVaultKey(info, "trailing").catch((error: unknown) => error);
    expect(unlockFailureMessage(failure)).toBe("Incorrect Master Passphrase.");
  });

  it.each([
    ["no key material", null],
    ["switched off", { ...vaultKeysOf(makeVault("p")), vault_e2ee_enabled: false }],
    ["no salt", { ...vaultKeysOf(makeVault("p")), vault_kdf_salt: null }],
    ["no wrapped key", { ...vaultKeysOf(makeVault("p")), vault_wrapped_key: "" }],
  ])("asks for the vault to be set up first: %s", (_name, info) => {
    expect(() => requireVaultSetUp(info)).toThrow(vaultNotSetUpMessage);
  });

  it("reports format faults by their message and anything else generically", async () => {
    const info = { ...vaultKeysOf(makeVault("p")), vault_wrapped_key: "wrap:v2:00:00" };
    expect(unlockFailureMessage(await unlockVaultKey(requireVaultSetUp(info), "p").catch((e: unknown) => e))).toBe(
      "Invalid wrapped vault key format",
    );
    const short = makeVault("p", 2_000, 16);
    expect(
      unlockFailureMessage(await unlockVaultKey(requireVaultSetUp(vaultKeysOf(short)), "p").catch((e: unknown) => e)),
    ).toBe("Unexpected unwrapped vault key length");
    expect(unlockFailureMessage(undefined)).toBe("Failed to unlock Secret Vault.");
  });
});
