// Collections, vault keys and the realtime configuration of the account.

import { authorized, json, type Router } from "../http";
import type { ServiceState } from "../state";

export function registerAccount(router: Router, state: ServiceState): void {
  const { store } = state;

  router.on("GET", "/api/collections", authorized(store, (_request, user) =>
    json(200, { collections: store.listCollections(user.id) })));

  router.on("GET", "/api/vault/keys", authorized(store, (_request, user) => json(200, store.vaultKeys(user.id))));

  router.on("GET", "/api/realtime/config", authorized(store, () =>
    json(200, { url: state.origin(), anonKey: state.anonKey })));
}
