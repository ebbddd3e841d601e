// The sign-in form of the settings view: its fields, busy flags and lines.
// It lives here rather than in the form so that a hide and show of the
// window, or a trip back to the picker, keeps what was typed.

import { cell } from "./cell";

export type SignInMode = "signin" | "signup";

export interface SignInForm {
  mode: SignInMode;
  email: string;
  password: string;
  busy: boolean;
  browserPending: boolean;
  error: string | null;
  info: string | null;
}

export function emptySignInForm(): SignInForm {
  return { mode: "signin", email: "", password: "", busy: false, browserPending: false, error: null, info: null };
}

export function createSignInState() {
  const form = cell<SignInForm>(emptySignInForm());
  const patch = (change: Partial<SignInForm>) => form.update((current) => ({ ...current, ...change }));
  return { form, patch };
}

export type SignInState = ReturnType<typeof createSignInState>;
