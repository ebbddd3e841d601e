import type { FilterId } from "./clipView";
import { Icon } from "./icons";

export function emptyStateText(filter: FilterId, search: string, signedIn: boolean): { title: string; text: string } {
  const text =
    filter === "secret"
      ? "Store passwords, API keys, JWTs, and .env secrets encrypted locally from the Web Dashboard."
      : signedIn
        ? "Every text snippet, command, UI snip, or screenshot syncs live with your Browser Extension & Web Dashboard."
        : "Local capture is active right now. Open Settings to sign in and sync across Chrome, Firefox, and Web.";
  const title = search.trim()
    ? "No matching clips"
    : filter === "secret"
      ? "No items in your Secret Vault yet"
      : "Copy anything from Terminal or any app";
  return { title, text };
}

export function EmptyState({ filter, search, signedIn, onSignIn }: {
  filter: FilterId;
  search: string;
  signedIn: boolean;
  onSignIn(): void;
}) {
  const { title, text } = emptyStateText(filter, search, signedIn);
  return (
    <div class="empty-state">
      {filter === "secret" ? (
        <Icon name="lock" size={26} class="amber" />
      ) : (
        <Icon name="terminal" size={26} class="primary" />
      )}
      <div class="empty-title">{title}</div>
      <div class="empty-text">{text}</div>
      {!signedIn ? (
        <button type="button" class="btn-primary" onClick={onSignIn}>
          Sign In to Sync Cloud
        </button>
      ) : null}
    </div>
  );
}
