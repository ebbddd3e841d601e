// E-mail sign-in and sign-up: the candidate origins in order, until one
// answers.

import { candidateOrigins } from "./origin";
import { failureMessage, jsonObject, sendRequest, textField } from "./request";
import type { ApiResponse } from "./request";
import { saveSession } from "./sessionStore";
import type { DesktopSession, SessionUser } from "./types";

export type SignInMode = "signin" | "signup";

/** Exactly one of the three is set. */
export type SignInResult =
  | { session: DesktopSession; error?: undefined; info?: undefined }
  | { error: string; session?: undefined; info?: undefined }
  | { info: string; session?: undefined; error?: undefined };

export const unreachableMessage = "Unable to reach Quillane";
export const confirmEmailMessage = "Check your email to confirm your account, then sign in.";

/**
 * Tries each candidate origin of the configured server: an origin that cannot
 * be reached passes to the next, any answer ends the sign-in there.
 */
export async function signIn(
  mode: SignInMode,
  email: string,
  password: string,
  configuredServerUrl: string,
): Promise<SignInResult> {
  let lastFailure = unreachableMessage;
  for (const origin of candidateOrigins(configuredServerUrl)) {
    let response: ApiResponse;
    try {
      response = await sendRequest(`${origin}/api/extension/auth`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: { mode, email: email.trim(), password },
      });
    } catch (error) {
      lastFailure = failureMessage(error, unreachableMessage);
      continue;
    }
    const body = jsonObject(response.text);
    if (!response.ok) {
      return { error: textField(body, "error") ?? `Authentication failed (HTTP ${response.status})` };
    }
    if (body.requiresEmailConfirmation === true) {
      return { info: textField(body, "message") ?? confirmEmailMessage };
    }
    // An answer without a token or user cannot make a session: it is refused
    // like any other, rather than stored as a session that cannot work.
    const accessToken = textField(body, "access_token");
    const user = body.user && typeof body.user === "object" ? (body.user as SessionUser) : null;
    if (!accessToken || !user) return { error: `Authentication failed (HTTP ${response.status})` };
    const session: DesktopSession = {
      serverUrl: origin,
      accessToken,
      refreshToken: textField(body, "refresh_token") ?? "",
      expiresAt: typeof body.expires_at === "number" ? body.expires_at : undefined,
      user,
    };
    saveSession(session);
    return { session };
  }
  return { error: lastFailure };
}
