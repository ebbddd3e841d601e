import { keyNames } from "./keyboard";

export function Footer({ email, countdown, onSignIn }: {
  /** The signed-in user's e-mail, or null when signed out. */
  email: string | null;
  /** Seconds until the clipboard is cleared after a secret copy, or null. */
  countdown: number | null;
  onSignIn(): void;
}) {
  return (
    <footer class="footer">
      <div class="footer-hints">
        <span title={`${keyNames.page} move by a page, ${keyNames.ends} to the first and last clip`}><kbd class="kbd">↑↓</kbd> Move</span>
        <span><kbd class="kbd">↵</kbd> Copy</span>
        <span title="Shift+Tab goes to the previous filter"><kbd class="kbd">Tab</kbd> Filter</span>
        <span><kbd class="kbd">{keyNames.pin}</kbd> Pin</span>
        <span title="With an empty search"><kbd class="kbd">{keyNames.delete}</kbd> Delete</span>
        <span><kbd class="kbd">Esc</kbd> Hide</span>
      </div>
      <div class="footer-right">
        {countdown !== null ? <span class="badge pin">Clipboard clears in {countdown}s</span> : null}
        {email ? (
          <span class="footer-user">● {email}</span>
        ) : (
          <button type="button" class="text-btn" onClick={onSignIn}>
            Sign in to sync →
          </button>
        )}
      </div>
    </footer>
  );
}
