// The reveal sheet of a secret clip: the passphrase form while the vault is
// locked, then the decrypted text (masked until asked) and its copy button.

import { useEffect, useRef } from "preact/hooks";
import type { VaultState } from "../vault/state";
import { Icon } from "./icons";
import { PassphraseForm } from "./PassphraseForm";
import { Sheet } from "./Sheet";

export interface RevealSheetHandlers {
  onClose(clearError: boolean): void;
  onPassphrase(text: string): void;
  onUnlock(): void;
  onToggleShow(): void;
  onCopy(): void;
}

/** Bullets standing for a secret: one per character, at least 12 and at most 28. */
export function secretBullets(text: string): string {
  return "•".repeat(Math.min(28, Math.max(12, text.length)));
}

export function RevealSheet({ vault, handlers }: { vault: VaultState; handlers: RevealSheetHandlers }) {
  const clip = vault.revealClip;
  const text = vault.revealedText;
  const copyButton = useRef<HTMLButtonElement>(null);
  // Once the secret is open, Enter copies it.
  const revealed = text !== null;
  useEffect(() => {
    if (revealed) copyButton.current?.focus();
  }, [revealed]);
  if (!clip) return null;
  return (
    <Sheet label="Reveal secret" onBackdrop={() => handlers.onClose(true)}>
      <div class="sheet-header">
        <Icon name="lock" size={16} class="amber" />
        <div class="sheet-heading">
          <div class="sheet-title">{clip.secret_label || "Encrypted Secret"}</div>
          <div class="sheet-subtitle">{clip.source_domain || "Zero-Knowledge Secret Vault (AES-256-GCM)"}</div>
        </div>
        <button type="button" class="sheet-close" aria-label="Close" onClick={() => handlers.onClose(false)}>
          <Icon name="x" size={14} />
        </button>
      </div>
      {text !== null ? (
        <>
          <div class="secret-reveal-box">{vault.showPlaintext ? text : secretBullets(text)}</div>
          <div class="sheet-actions">
            <button type="button" class="btn-secondary" onClick={handlers.onToggleShow}>
              <Icon name={vault.showPlaintext ? "eyeOff" : "eye"} size={13} />
              {vault.showPlaintext ? "Hide" : "Reveal"}
            </button>
            <button ref={copyButton} type="button" class="btn-primary" onClick={handlers.onCopy}>
              <Icon name="copy" size={13} />
              Copy Secret (30s auto-clear)
            </button>
          </div>
        </>
      ) : (
        <PassphraseForm
          passphrase={vault.passphrase}
          busy={vault.busy}
          error={vault.error}
          intro="Enter your Master Vault Passphrase to unwrap your 256-bit Vault Key locally in memory."
          busyLabel="Decrypting Locally..."
          label="Unlock & Decrypt"
          icon="key"
          onPassphrase={handlers.onPassphrase}
          onSubmit={handlers.onUnlock}
        />
      )}
    </Sheet>
  );
}
