// The web dashboard's side of the vault, for the tests: switching the vault
// on with a master passphrase (the key is made and wrapped with Node's own
// crypto, as another client would), and opening a stored payload with that
// key to check what the program wrote. The real service never holds the key;
// these controls exist only because the tests play the dashboard too.

import { error, json, record, type Router } from "../http";
import type { ServiceState } from "../state";
import { decryptPayload, makeVault, vaultKeysOf, type NodeVault } from "../vaultMaterial";

export function registerVaultSetup(router: Router, state: ServiceState): void {
  const { store } = state;
  const vaults = new Map<string, NodeVault>();

  router.on("POST", "/__control/vault/enable", (request) => {
    const body = record(request.body);
    const user = typeof body.email === "string" ? store.userByEmail(body.email) : null;
    if (!user || typeof body.passphrase !== "string") return error(400, "email and passphrase");
    const iterations = typeof body.iterations === "number" ? body.iterations : 600_000;
    const vault = makeVault(body.passphrase, iterations);
    vaults.set(user.id, vault);
    return json(200, store.setVaultKeys(user.id, vaultKeysOf(vault)));
  });

  router.on("POST", "/__control/vault/open", (request) => {
    const body = record(request.body);
    const user = typeof body.email === "string" ? store.userByEmail(body.email) : null;
    const vault = user ? vaults.get(user.id) : undefined;
    if (!vault || typeof body.payload !== "string") return error(400, "email of an enabled vault and payload");
    try {
      return json(200, { plaintext: decryptPayload(vault, body.payload) });
    } catch (failure) {
      return error(422, failure instanceof Error ? failure.message : "not a payload of this vault");
    }
  });
}
