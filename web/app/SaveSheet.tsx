// The save sheet: unlock the vault with the master passphrase and encrypt
// the pending secret into it.

import type { VaultState } from "../vault/state";
import { Icon } from "./icons";
import { PassphraseForm } from "./PassphraseForm";
import { Sheet } from "./Sheet";

export interface SaveSheetHandlers {
  onClose(clearError: boolean): void;
  onPassphrase(text: string): void;
  onSave(): void;
}

export function SaveSheet({ vault, handlers }: { vault: VaultState; handlers: SaveSheetHandlers }) {
  const pending = vault.pending;
  if (!vault.saveSheetOpen || !pending) return null;
  return (
    <Sheet label="Save secret to vault" onBackdrop={() => handlers.onClose(true)}>
      <div class="sheet-header">
        <Icon name="shieldCheck" size={16} class="amber" />
        <div class="sheet-heading">
          <div class="sheet-title">Encrypt &amp; Save {pending.label}</div>
          <div class="sheet-subtitle">Encrypted client-side with AES-256-GCM before syncing to Secret Vault</div>
        </div>
        <button type="button" class="sheet-close" aria-label="Close" onClick={() => handlers.onClose(false)}>
          <Icon name="x" size={14} />
        </button>
      </div>
      <PassphraseForm
        passphrase={vault.passphrase}
        busy={vault.busy}
        error={vault.error}
        busyLabel="Encrypting Locally..."
        label="Unlock & Save to Secret Vault"
        icon="lock"
        onPassphrase={handlers.onPassphrase}
        onSubmit={handlers.onSave}
      />
    </Sheet>
  );
}
