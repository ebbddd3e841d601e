// The master-passphrase form that both vault sheets show.

import type { ComponentChildren } from "preact";
import { useEffect, useRef } from "preact/hooks";
import { Icon } from "./icons";
import type { IconName } from "./icons";

export function PassphraseForm({ passphrase, busy, error, intro, busyLabel, label, icon, onPassphrase, onSubmit }: {
  passphrase: string;
  busy: boolean;
  error: string | null;
  intro?: ComponentChildren;
  busyLabel: string;
  label: string;
  icon: IconName;
  onPassphrase(text: string): void;
  onSubmit(): void;
}) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);
  const empty = !passphrase.trim();
  return (
    <form
      class="sheet-form"
      onSubmit={(event) => {
        event.preventDefault();
        onSubmit();
      }}
    >
      {intro ? <p class="sheet-intro">{intro}</p> : null}
      <input
        ref={input}
        class="text-input"
        type="password"
        autocomplete="off"
        aria-label="Master Vault Passphrase"
        placeholder="Enter Master Vault Passphrase..."
        disabled={busy}
        value={passphrase}
        onInput={(event) => onPassphrase((event.currentTarget as HTMLInputElement).value)}
      />
      {error ? (
        <div class="form-error" role="alert">
          {error}
        </div>
      ) : null}
      <button type="submit" class="btn-primary full-width" disabled={busy || empty}>
        {busy ? (
          <>
            <Icon name="loader" size={13} class="spin" />
            {busyLabel}
          </>
        ) : (
          <>
            <Icon name={icon} size={13} />
            {label}
          </>
        )}
      </button>
    </form>
  );
}
