// @vitest-environment happy-dom
// Signing in through the browser: the state nonce, the listener and the page
// opened, the callbacks that are taken or ignored, and the 180 s time-out.

import { act, fireEvent, screen } from "@testing-library/preact";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { browserSignInTimeoutMs, browserTimeoutMessage, sessionFromCallback } from "./signInFlows";
import { configKey, sessionKey } from "./storage";
import { seedHistory } from "./testing/storedHistory";
import { clip } from "./testing/fakeShell";
import { openAccountSettings, patient, usePageWithShell } from "./testing/pageTests";

const page = usePageWithShell({
  seed: () => localStorage.setItem(configKey, JSON.stringify({ serverUrl: "https://accounts.quillane.test/" })),
});

beforeEach(() => {
  page.shell.answers.start_desktop_oauth_listener = () => 43117;
});

const openSettings = () => openAccountSettings(page.shell);

function googleButton() {
  return screen.getByRole("button", { name: /Continue with Google|Waiting for Google Sign-In/ }) as HTMLButtonElement;
}

/** Fake timers from here on, so that the 180 s time-out can be walked through. */
function fakeTimers() {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
}

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

async function settle() {
  await advance(0);
}

async function startGoogle() {
  fireEvent.click(googleButton());
  if (vi.isFakeTimers()) await settle();
  await screen.findByText("Complete Google Sign-In in your browser — Quillane will connect automatically.", {}, patient);
  const listener = page.shell.commands("start_desktop_oauth_listener")[0]!.args;
  const opened = new URL(String(page.shell.commands("framework/opener.open_url")[0]!.args.url));
  return { state: String(listener.expectedState), listener, opened };
}

function callback(fields: Record<string, unknown>) {
  act(() => page.shell.emit("desktop-oauth-callback", fields));
}

describe("browser sign-in", () => {
  it("opens the product's page with a fresh nonce and the listener's port, and waits", async () => {
    await openSettings();
    const first = await startGoogle();
    expect(first.state).toMatch(/^[0-9a-f]{48}$/);
    expect(first.listener.allowedOrigin).toBe("https://accounts.quillane.test");
    expect(first.opened.origin + first.opened.pathname).toBe("https://accounts.quillane.test/desktop/auth");
    expect([...first.opened.searchParams]).toEqual([["port", "43117"], ["state", first.state], ["provider", "google"]]);
    expect(googleButton().disabled).toBe(true);
    expect(googleButton().textContent).toContain("Waiting for Google Sign-In...");
    // A second click cannot start another one.
    fireEvent.click(googleButton());
    expect(page.shell.commands("start_desktop_oauth_listener")).toHaveLength(1);
  });

  it("takes the callback with its own state and builds the session from it", async () => {
    const { store, cloud } = await openSettings();
    fakeTimers();
    const { state } = await startGoogle();
    callback({ state, access_token: "at-1", expires_at: 1_900_000_000, user: { id: "u1", email: "ada@example.test", plan_tier: "enterprise" } });
    expect(store.picker.view.get()).toBe("picker");
    expect(screen.getByText("Signed in with Google as ada@example.test")).toBeTruthy();
    expect(JSON.parse(localStorage.getItem(sessionKey)!)).toEqual({
      serverUrl: "https://accounts.quillane.test",
      accessToken: "at-1",
      refreshToken: "",
      expiresAt: 1_900_000_000,
      user: { id: "u1", email: "ada@example.test", plan_tier: "free", max_history_items: 200 },
    });
    expect(JSON.parse(localStorage.getItem(configKey)!).serverUrl).toBe("https://accounts.quillane.test");
    const before = cloud.syncNow.mock.calls.length;
    await advance(79);
    expect(cloud.syncNow.mock.calls.length).toBe(before);
    await advance(1);
    expect(cloud.syncNow.mock.calls.length).toBe(before + 1);
    expect(cloud.syncNow).toHaveBeenLastCalledWith({ silent: true });
    await advance(browserSignInTimeoutMs);
    // The time-out was cancelled: nothing is reported later.
    fireEvent.click(screen.getByRole("button", { name: "Account & Settings" }));
    expect(screen.queryByText(browserTimeoutMessage)).toBeNull();
  });

  it("ignores a callback of another state and still times out after 180 s", async () => {
    expect(browserSignInTimeoutMs).toBe(180_000);
    const { store } = await openSettings();
    fakeTimers();
    await startGoogle();
    callback({ state: "f".repeat(48), access_token: "stolen", user: { email: "mallory@example.test" } });
    callback({ access_token: "", user: { email: "x@example.test" } });
    expect(store.session.session.get()).toBeNull();
    await advance(browserSignInTimeoutMs - 1);
    expect(screen.queryByText(browserTimeoutMessage)).toBeNull();
    await advance(1);
    expect(screen.getByText(browserTimeoutMessage)).toBeTruthy();
    expect(googleButton().disabled).toBe(false);
    expect(screen.queryByText(/Complete Google Sign-In/)).toBeNull();
    // A late callback that the listener let through is still taken.
    callback({ state: "late", access_token: "at-2", user: { email: "ada@example.test", plan_tier: "pro", max_history_items: 5000 } });
    expect(store.session.session.get()?.user).toEqual({ id: "", email: "ada@example.test", plan_tier: "pro", max_history_items: 5000 });
  });

  it("reports a listener that cannot start and frees the button", async () => {
    page.shell.answers.start_desktop_oauth_listener = () => {
      throw new Error("Failed to start local sign-in listener: Address in use");
    };
    await openSettings();
    fireEvent.click(googleButton());
    await screen.findByText("Failed to start local sign-in listener: Address in use", {}, patient);
    expect(googleButton().disabled).toBe(false);
    expect(page.shell.commands("framework/opener.open_url")).toHaveLength(0);
  });

  it.each<[string, Record<string, unknown>, Record<string, unknown> | null]>([
    ["no token", { user: { email: "a@x.test" } }, null],
    ["no e-mail", { access_token: "t", user: { id: "1" } }, null],
    ["plan other than pro is free, zero history limit is 200", { access_token: "t", user: { email: "a@x.test", plan_tier: "PRO", max_history_items: 0 } }, { plan_tier: "free", max_history_items: 200 }],
    ["a numeric text limit counts", { access_token: "t", user: { email: "a@x.test", max_history_items: "750" } }, { max_history_items: 750 }],
    ["a limit that is no number is 200", { access_token: "t", user: { email: "a@x.test", max_history_items: "lots" } }, { max_history_items: 200 }],
  ])("callback session: %s", (_name, payload, user) => {
    const session = sessionFromCallback(payload, "https://fallback.test");
    if (user === null) return expect(session).toBeNull();
    expect(session?.user).toMatchObject(user);
    expect(session?.serverUrl).toBe("https://fallback.test");
  });

  it("uses the payload's server, normalised", () => {
    expect(sessionFromCallback({ access_token: "t", serverUrl: "eu.quillane.test/", user: { email: "a@x.test" } }, "https://x.test")?.serverUrl).toBe(
      "https://eu.quillane.test",
    );
  });
});

describe("account card", () => {
  it("opens the password reset page with the trimmed e-mail, or without one", async () => {
    await openSettings();
    fireEvent.click(screen.getByRole("button", { name: "Forgot password?" }));
    fireEvent.input(screen.getByLabelText("Email"), { target: { value: "  ada+1@example.test " } });
    fireEvent.click(screen.getByRole("button", { name: "Forgot password?" }));
    const urls = page.shell.commands("framework/opener.open_url").map((call) => call.args.url);
    expect(urls).toEqual([
      "https://accounts.quillane.test/login?mode=reset",
      "https://accounts.quillane.test/login?mode=reset&email=ada%2B1%40example.test",
    ]);
    fireEvent.click(screen.getByRole("tab", { name: "Create Account" }));
    expect(screen.queryByRole("button", { name: "Forgot password?" })).toBeNull();
    expect(screen.getByRole("button", { name: "Create Account & Sync" })).toBeTruthy();
  });

  it("signs out keeping every clip, and shows the account while signed in", async () => {
    seedHistory([clip({ id: "srv-1", content: "from the server", user_id: "u1" }), clip({ content: "local one" })]);
    localStorage.setItem(sessionKey, JSON.stringify({ serverUrl: "https://accounts.quillane.test", accessToken: "t", refreshToken: "r", user: { id: "u1", email: "ada@example.test", plan_tier: "pro", max_history_items: 200 } }));
    const { store } = await openSettings();
    expect(screen.getByText("ada@example.test")).toBeTruthy();
    expect(document.querySelector(".account-tier")?.textContent).toBe("PRO");
    expect(document.querySelector(".account-plan")?.textContent).toBe("Plan: PRO · Cloud Sync Active");
    store.session.collections.set([{ id: "c", name: "Work" }]);
    fireEvent.click(screen.getByRole("button", { name: "Sign out" }));
    expect(screen.getByText("Signed out (local capture still active)")).toBeTruthy();
    expect(localStorage.getItem(sessionKey)).toBeNull();
    expect(store.session.collections.get()).toEqual([]);
    expect(store.clips.list.get().map((c) => c.content)).toEqual(["from the server", "local one"]);
    expect(screen.getByRole("button", { name: "Continue with Google" })).toBeTruthy();
  });
});
