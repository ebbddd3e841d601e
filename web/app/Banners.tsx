import type { PendingSecret } from "./capture";
import { Icon } from "./icons";

/** The detected-secret bar: a copied secret held back from the history. */
export function DetectionBar({ pending, busy, onSave, onDismiss }: {
  pending: PendingSecret;
  busy: boolean;
  onSave(): void;
  onDismiss(): void;
}) {
  return (
    <div class="vault-bar detection" role="alert" aria-label={`Detected ${pending.label} (blocked from plaintext)`}>
      <Icon name="shieldCheck" size={14} class="amber" />
      <span class="vault-bar-text">
        Detected <strong>{pending.label}</strong> (blocked from plaintext)
      </span>
      <button type="button" class="vault-bar-btn" disabled={busy} onClick={onSave}>
        <Icon name="lock" size={12} />
        Save to Secret Vault
      </button>
      <button type="button" class="vault-bar-close" aria-label="Dismiss detected secret" onClick={onDismiss}>
        <Icon name="x" size={12} />
      </button>
    </div>
  );
}

export function SignInBar({ expired, onSignIn }: { expired: boolean; onSignIn(): void }) {
  return (
    <div class="vault-bar">
      <Icon name="lock" size={13} class="amber" />
      <span class="vault-bar-text">
        {expired
          ? "Cloud session expired — sign in to push Desktop clips to Dashboard"
          : "Not signed in — clips are saved locally only"}
      </span>
      <button type="button" class="vault-bar-btn" onClick={onSignIn}>
        Sign In
      </button>
    </div>
  );
}

export function VaultStatusBar({ unlocked, onLock }: { unlocked: boolean; onLock(): void }) {
  if (unlocked) {
    return (
      <div class="vault-bar unlocked">
        <Icon name="shieldCheck" size={14} class="success" />
        <span class="vault-bar-text">Zero-Knowledge Secret Vault Unlocked (15m auto-lock)</span>
        <button type="button" class="vault-bar-btn" onClick={onLock}>
          <Icon name="lock" size={12} />
          Lock
        </button>
      </div>
    );
  }
  return (
    <div class="vault-bar">
      <Icon name="lock" size={13} class="amber" />
      <span class="vault-bar-text">Zero-Knowledge Secret Vault · Click any secret to unlock locally</span>
    </div>
  );
}
