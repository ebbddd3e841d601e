// The product website's "/desktop/auth" page, the end of a browser sign-in:
// the browser arrives signed in to an account (the tests choose which), and
// the page's script hands that account's session to the desktop program's
// loopback listener as the real site does: a cross-origin POST of JSON to
// http://127.0.0.1:<port>/callback, so the browser sends a CORS preflight
// first and lets the page read the answer only if the listener allows this
// origin. What the page saw is kept for the tests.

import { error, json, record, type Router } from "../http";
import type { ServiceState } from "../state";

/** What the browser's sign-in settles on, set by the tests. */
export interface BrowserSignIn {
  /** The account the identity provider signs in; none means the user gives up. */
  email: string | null;
  /** Posted instead of the page's own state (a page that is not the one the program opened). */
  stateOverride: string | null;
}

export interface BrowserOutcome {
  port: string;
  state: string;
  /** The listener's answer as the page could read it, or the browser's refusal. */
  ok: boolean;
  status: number | null;
  body: unknown;
  error: string | null;
}

const page = `<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Signing in to Quillane Desktop</title></head>
<body>
<p id="status">Connecting to Quillane Desktop…</p>
<script src="/desktop/auth.js"></script>
</body>
</html>`;

const script = `(async () => {
  const query = new URLSearchParams(location.search);
  const port = query.get("port") || "";
  const state = query.get("state") || "";
  const show = (text) => { document.getElementById("status").textContent = text; };
  const report = (outcome) => fetch("/desktop/auth/outcome", {
    method: "POST", headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ port, state, ...outcome }),
  });
  const signedIn = await (await fetch("/desktop/auth/session", { method: "POST" })).json();
  if (!signedIn.access_token) { show("Sign-in cancelled."); await report({ ok: false, status: null, body: null, error: "cancelled" }); return; }
  try {
    const answer = await fetch("http://127.0.0.1:" + port + "/callback", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ ...signedIn, state: signedIn.state_override || state, serverUrl: location.origin }),
    });
    const body = await answer.json().catch(() => null);
    show(answer.ok ? "Signed in. You can return to Quillane Desktop." : "Quillane Desktop refused the sign-in.");
    await report({ ok: answer.ok, status: answer.status, body, error: null });
  } catch (failure) {
    show("Could not reach Quillane Desktop.");
    await report({ ok: false, status: null, body: null, error: String(failure) });
  }
})();`;

export function registerDesktopAuth(router: Router, state: ServiceState): void {
  const { store } = state;
  const signIn: BrowserSignIn = { email: null, stateOverride: null };
  const outcomes: BrowserOutcome[] = [];

  router.on("GET", "/desktop/auth", () => ({ status: 200, text: page, contentType: "text/html; charset=utf-8" }));
  router.on("GET", "/desktop/auth.js", () => ({ status: 200, text: script, contentType: "text/javascript; charset=utf-8" }));

  // The session the site holds once the identity provider has signed the browser in.
  router.on("POST", "/desktop/auth/session", () => {
    const user = signIn.email ? store.userByEmail(signIn.email) : null;
    if (!user) return json(200, {});
    const issued = store.issueSession(user.id);
    return json(200, { ...issued, state_override: signIn.stateOverride });
  });

  router.on("POST", "/desktop/auth/outcome", (request) => {
    const body = record(request.body);
    outcomes.push({
      port: String(body.port ?? ""),
      state: String(body.state ?? ""),
      ok: body.ok === true,
      status: typeof body.status === "number" ? body.status : null,
      body: body.body ?? null,
      error: typeof body.error === "string" ? body.error : null,
    });
    return json(200, { ok: true });
  });

  router.on("POST", "/__control/browser-sign-in", (request) => {
    const body = record(request.body);
    if (body.email !== null && typeof body.email !== "string") return error(400, "email");
    signIn.email = body.email as string | null;
    signIn.stateOverride = typeof body.stateOverride === "string" ? body.stateOverride : null;
    return json(200, { signIn });
  });

  router.on("GET", "/__control/browser-outcomes", () => json(200, { outcomes }));
}
