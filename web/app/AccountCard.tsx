// The settings view's account card: who is signed in, or the sign-in form.

import type { DesktopSession } from "../sync/types";
import { Icon } from "./icons";
import { SignInForm } from "./SignInForm";
import type { SignInFormHandlers } from "./SignInForm";
import type { SignInForm as SignInFormState } from "./store/signIn";

export function AccountCard({ session, form, handlers, onSignOut }: {
  session: DesktopSession | null;
  form: SignInFormState;
  handlers: SignInFormHandlers;
  onSignOut(): void;
}) {
  if (!session) {
    return (
      <div class="ql-card-group">
        <SignInForm form={form} handlers={handlers} />
      </div>
    );
  }
  return (
    <div class="ql-card-group">
      <div class="account-row">
        <div class="account-who">
          <div class="account-email">{session.user.email}</div>
          <div class="account-plan">
            Plan: <strong class="account-tier">{String(session.user.plan_tier ?? "free").toUpperCase()}</strong> · Cloud
            Sync Active
          </div>
        </div>
        <button type="button" class="btn-secondary" onClick={onSignOut}>
          <Icon name="logOut" size={13} />
          Sign out
        </button>
      </div>
    </div>
  );
}
