// The Secret Vault's state in the page: the secret held back at capture and
// what the vault bar, sheets and footer show. The key itself never lives in
// a cell that a view reads; the vault flows keep it beside these.

import { pendingSecretLifetimeMs } from "../capture";
import type { PendingSecret } from "../capture";
import { cell } from "./cell";
import type { Timers } from "./timers";

export function createVaultState(timers: Timers) {
  const pendingSecret = cell<PendingSecret | null>(null);
  const saveSheetOpen = cell(false);
  const busy = cell(false);
  const unlocked = cell(false);
  /** Seconds until the clipboard is cleared after a secret copy, or null. */
  const countdown = cell<number | null>(null);
  const pendingTimer = timers.slot();

  /** Makes the secret the pending one (replacing any) and restarts its expiry. */
  function holdPendingSecret(pending: PendingSecret): void {
    pendingSecret.set(pending);
    pendingTimer.start(pendingSecretLifetimeMs, dropPendingSecret);
  }

  function dropPendingSecret(): void {
    pendingTimer.clear();
    pendingSecret.set(null);
    saveSheetOpen.set(false);
  }

  return { pendingSecret, saveSheetOpen, busy, unlocked, countdown, holdPendingSecret, dropPendingSecret };
}

export type VaultState = ReturnType<typeof createVaultState>;
