// The sign-in form of the account card: the browser sign-in button, the
// e-mail form in its two modes, and its error and information lines.

import type { SignInForm as SignInFormState, SignInMode } from "./store/signIn";
import { Icon } from "./icons";

function GoogleMark() {
  return (
    <svg class="google-mark" width="15" height="15" viewBox="0 0 48 48" aria-hidden="true" focusable="false">
      <path fill="#EA4335" d="M24 9.5c3.5 0 6.6 1.2 9.1 3.6l6.8-6.8C35.8 2.4 30.3 0 24 0 14.6 0 6.6 5.4 2.7 13.3l7.9 6.1C12.5 13.6 17.8 9.5 24 9.5z" />
      <path fill="#4285F4" d="M46.5 24.5c0-1.6-.1-3.1-.4-4.5H24v9h12.7c-.6 3-2.3 5.5-4.8 7.2l7.7 6c4.5-4.2 6.9-10.3 6.9-17.7z" />
      <path fill="#FBBC05" d="M10.6 28.6A14.5 14.5 0 0 1 9.5 24c0-1.6.3-3.2.8-4.6l-7.9-6.1A24 24 0 0 0 0 24c0 3.9.9 7.5 2.7 10.7l7.9-6.1z" />
      <path fill="#34A853" d="M24 48c6.5 0 11.9-2.1 15.9-5.8l-7.7-6c-2.2 1.5-5 2.3-8.2 2.3-6.2 0-11.5-4.1-13.4-9.8l-7.9 6.1C6.6 42.6 14.6 48 24 48z" />
    </svg>
  );
}

export interface SignInFormHandlers {
  onGoogle(): void;
  onMode(mode: SignInMode): void;
  onEmail(email: string): void;
  onPassword(password: string): void;
  onForgotPassword(): void;
  onSubmit(event: Event): void;
}

export function SignInForm({ form, handlers }: { form: SignInFormState; handlers: SignInFormHandlers }) {
  const submitLabel = form.busy ? "Connecting..." : form.mode === "signin" ? "Sign In & Sync" : "Create Account & Sync";
  return (
    <div class="signin-form">
      <button
        type="button"
        class="btn-secondary google-btn"
        disabled={form.browserPending || form.busy}
        onClick={handlers.onGoogle}
      >
        {form.browserPending ? (
          <>
            <Icon name="loader" size={15} class="spin" />
            Waiting for Google Sign-In...
          </>
        ) : (
          <>
            <GoogleMark />
            Continue with Google
          </>
        )}
      </button>
      <div class="signin-divider">
        <span class="signin-divider-line" />
        <span>or continue with email</span>
        <span class="signin-divider-line" />
      </div>
      <form class="signin-fields" onSubmit={handlers.onSubmit}>
        <div class="signin-tabs" role="tablist">
          {(["signin", "signup"] as const).map((mode) => (
            <button
              key={mode}
              type="button"
              role="tab"
              aria-selected={form.mode === mode}
              class={form.mode === mode ? "tab-btn active" : "tab-btn"}
              onClick={() => handlers.onMode(mode)}
            >
              {mode === "signin" ? "Sign In" : "Create Account"}
            </button>
          ))}
        </div>
        <label class="field-label" for="signin-email">
          Email
        </label>
        <input
          id="signin-email"
          class="text-input"
          type="email"
          required
          autocomplete="email"
          placeholder="you@company.com"
          value={form.email}
          onInput={(event) => handlers.onEmail((event.currentTarget as HTMLInputElement).value)}
        />
        <div class="field-label-row">
          <label class="field-label" for="signin-password">
            Password
          </label>
          {form.mode === "signin" ? (
            <button type="button" class="text-btn forgot-btn" onClick={handlers.onForgotPassword}>
              Forgot password?
            </button>
          ) : null}
        </div>
        <input
          id="signin-password"
          class="text-input"
          type="password"
          required
          minLength={6}
          autocomplete={form.mode === "signin" ? "current-password" : "new-password"}
          placeholder="••••••••"
          value={form.password}
          onInput={(event) => handlers.onPassword((event.currentTarget as HTMLInputElement).value)}
        />
        {form.error ? (
          <div class="form-error" role="alert">
            {form.error}
          </div>
        ) : null}
        {form.info ? (
          <div class="form-info" role="status">
            {form.info}
          </div>
        ) : null}
        <button type="submit" class="btn-primary full-width" disabled={form.busy}>
          {submitLabel}
        </button>
      </form>
    </div>
  );
}
