// The Secret Vault in the store: one cell with what the vault bar, sheets and
// footer show, and the flows that change it. The vault key is not in the
// cell: the flows keep it, so no view or subscriber can reach it.

import { createVaultFlows } from "../../vault/flows";
import type { VaultContext } from "../../vault/flows";
import { initialVaultState } from "../../vault/state";
import type { VaultState as VaultView } from "../../vault/state";
import { cell } from "./cell";

export function createVaultState(context: Omit<VaultContext, "state">) {
  const state = cell<VaultView>(initialVaultState);
  const flows = createVaultFlows({ ...context, state });
  return { state, ...flows };
}

export type VaultState = ReturnType<typeof createVaultState>;
