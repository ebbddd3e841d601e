// @vitest-environment happy-dom
// The e-mail sign-in form against the stand-in service.

import { fireEvent, screen, waitFor } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import { onlineServer } from "./serverClient";
import { configKey, sessionKey } from "./storage";
import { openAccountSettings, patient, usePageWithShell, useStandInService } from "./testing/pageTests";

const service = useStandInService();
const page = usePageWithShell({
  seed: () => localStorage.setItem(configKey, JSON.stringify({ serverUrl: `${service.standIn.origin}/` })),
  after: () => service.standIn.control("POST", "settings", { requireEmailConfirmation: false }),
});

const settings = () => openAccountSettings(page.shell, onlineServer);

function fill(email: string, password: string) {
  fireEvent.input(screen.getByLabelText("Email"), { target: { value: email } });
  fireEvent.input(screen.getByLabelText("Password"), { target: { value: password } });
}

function submit(name: string) {
  fireEvent.submit(screen.getByRole("button", { name }).closest("form")!);
}

describe("e-mail sign-in", () => {
  it("shows the server's refusal, then signs in, stores the session and syncs", async () => {
    await service.standIn.control("POST", "users", { email: "grace@example.test", password: "correct horse" });
    const { store, cloud } = await settings();
    fill("grace@example.test", "wrong horse");
    submit("Sign In & Sync");
    expect(screen.getByRole("button", { name: "Connecting..." })).toHaveProperty("disabled", true);
    expect(await screen.findByText("Invalid email or password", {}, patient)).toBeTruthy();
    expect(store.session.session.get()).toBeNull();

    fill(" grace@example.test ", "correct horse");
    submit("Sign In & Sync");
    expect(await screen.findByText("Signed in as grace@example.test", {}, patient)).toBeTruthy();
    expect(store.picker.view.get()).toBe("picker");
    const stored = JSON.parse(localStorage.getItem(sessionKey)!);
    expect(stored).toMatchObject({ serverUrl: service.standIn.origin, user: { email: "grace@example.test" } });
    expect(stored.accessToken).toBeTruthy();
    expect(JSON.parse(localStorage.getItem(configKey)!).serverUrl).toBe(service.standIn.origin);
    expect(store.signIn.form.get()).toMatchObject({ email: "grace@example.test", password: "", error: null, busy: false });
    await waitFor(() => expect(cloud.syncNow).toHaveBeenCalledWith({ silent: true }), patient);
    expect(screen.getByText("● grace@example.test")).toBeTruthy();
  });

  it("a sign-up that needs confirmation says so and stays signed out", async () => {
    await service.standIn.control("POST", "settings", { requireEmailConfirmation: true });
    const { store } = await settings();
    fireEvent.click(screen.getByRole("tab", { name: "Create Account" }));
    fill("new@example.test", "brand new pass");
    submit("Create Account & Sync");
    expect(await screen.findByText("Check your email to confirm your account, then sign in.", {}, patient)).toBeTruthy();
    expect(store.session.session.get()).toBeNull();
    expect(store.picker.view.get()).toBe("settings");
  });
});
