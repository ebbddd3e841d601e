// Sign-in, sign-up and the refresh of access tokens.

import { error, json, record, type Router } from "../http";
import type { ServiceState } from "../state";

export function registerAuth(router: Router, state: ServiceState): void {
  const { store } = state;

  router.on("POST", "/api/extension/auth", (request) => {
    const body = record(request.body);
    const mode = body.mode;
    const email = typeof body.email === "string" ? body.email.trim() : "";
    const password = typeof body.password === "string" ? body.password : "";
    if ((mode !== "signin" && mode !== "signup") || !email || !password) {
      return error(400, "Email and password are required");
    }
    if (mode === "signup") {
      if (store.userByEmail(email)) return error(409, "An account with this email already exists");
      const user = store.createUser(email, password, { confirmed: !state.settings.requireEmailConfirmation });
      if (state.settings.requireEmailConfirmation) {
        return json(200, { requiresEmailConfirmation: true, message: "Check your email to confirm your account, then sign in." });
      }
      return json(200, store.issueSession(user.id));
    }
    const user = store.authenticate(email, password);
    if (!user) return error(401, "Invalid email or password");
    if (store.userByEmail(email)?.confirmed === 0) return error(403, "Email not confirmed");
    return json(200, store.issueSession(user.id));
  });

  router.on("POST", "/api/extension/refresh", (request) => {
    const refreshToken = record(request.body).refresh_token;
    if (typeof refreshToken !== "string" || !refreshToken) return error(400, "refresh_token is required");
    const session = store.refresh(refreshToken);
    if (!session) return error(401, "Invalid refresh token");
    return json(200, session);
  });
}
