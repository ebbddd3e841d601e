// Vault material made with Node's own crypto module (the stand-in service's).
export { decryptPayload, encryptPayload, makeVault, vaultKeysOf } from "../../../tests/server/vaultMaterial";
export type { NodeVault } from "../../../tests/server/vaultMaterial";
