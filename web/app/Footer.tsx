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
        <span><kbd class="kbd">↑↓</kbd> Move</span>
        <span><kbd class="kbd">↵</kbd> Copy</span>
        <span><kbd class="kbd">Tab</kbd> Filter</span>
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
