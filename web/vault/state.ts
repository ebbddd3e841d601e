// The vault's observable state. The vault key itself is not part of it: it
// stays inside the flows, so no view or subscriber can ever reach it.

import type { ClipRecord } from "../sync/types";
import type { VaultKeyInfo } from "./api";
import type { PendingSecret } from "./pendingSecret";

export interface VaultState {
  unlocked: boolean;
  /** The last key material the server gave; forgotten only at sign-out. */
  keyInfo: VaultKeyInfo | null;
  /** The secret clip whose reveal sheet is open. */
  revealClip: ClipRecord | null;
  revealedText: string | null;
  showPlaintext: boolean;
  /** The passphrase field, shared by both sheets. */
  passphrase: string;
  busy: boolean;
  /** The sheets' error line. */
  error: string | null;
  /** Seconds until the clipboard is cleared after a secret copy. */
  countdown: number | null;
  pending: PendingSecret | null;
  saveSheetOpen: boolean;
}

export const initialVaultState: VaultState = {
  unlocked: false,
  keyInfo: null,
  revealClip: null,
  revealedText: null,
  showPlaintext: false,
  passphrase: "",
  busy: false,
  error: null,
  countdown: null,
  pending: null,
  saveSheetOpen: false,
};

/** Where the state is kept: any cell with a getter and a setter. */
export interface VaultStateCell {
  get(): VaultState;
  set(next: VaultState): void;
}
