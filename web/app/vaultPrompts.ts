// The vault actions the picker offers. Signed out, each one asks the user to
// sign in and opens the settings view; the vault flows take over when signed in.

import type { ClipRecord, DesktopSession } from "../sync/types";

export interface VaultActions {
  openSecret(clip: ClipRecord): void;
  moveClipToVault(clip: ClipRecord): void;
  savePendingSecret(): void;
  lockVault(silent?: boolean): void;
}

export interface VaultPromptContext {
  session(): DesktopSession | null;
  showToast(text: string): void;
  openSettings(): void;
}

/** Vault actions for a build or state without the vault flows: the signed-out prompts only. */
export function createVaultPrompts(ctx: VaultPromptContext, signedIn?: Partial<VaultActions>): VaultActions {
  const prompt = (text: string) => {
    ctx.showToast(text);
    ctx.openSettings();
  };
  return {
    openSecret(clip) {
      if (!ctx.session()) return prompt("Sign in to unlock Secret Vault items");
      signedIn?.openSecret?.(clip);
    },
    moveClipToVault(clip) {
      if (!ctx.session()) return prompt("Sign in first to encrypt clips to Secret Vault");
      signedIn?.moveClipToVault?.(clip);
    },
    savePendingSecret() {
      if (!ctx.session()) return prompt("Sign in first to save encrypted secrets to Secret Vault");
      signedIn?.savePendingSecret?.();
    },
    lockVault(silent) {
      signedIn?.lockVault?.(silent);
    },
  };
}
