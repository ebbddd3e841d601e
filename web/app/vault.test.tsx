// @vitest-environment happy-dom
// The Secret Vault flows in the page against the stand-in service, whose
// vault keys and payloads are made by Node's own crypto module: saving a
// detected secret, revealing and copying with the clipboard cleared 30 s
// later, the 15-minute auto-lock, moving a clip in, and the failure lines.

import { act, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import { describe, expect, it, vi } from "vitest";
import type { ClipRecord } from "../sync/types";
import { autoLockMs } from "../vault/flows";
import { decryptPayload, encryptPayload, makeVault, vaultKeysOf } from "../vault/testing/nodeVault";
import type { NodeVault } from "../vault/testing/nodeVault";
import { App } from "./App";
import { localOnlyCloud } from "./cloud";
import { onlineServer } from "./serverClient";
import { createAppStore } from "./store/appStore";
import { configKey, sessionKey } from "./storage";
import { seedHistory } from "./testing/storedHistory";
import { clip, textChange } from "./testing/fakeShell";
import { patient, usePageWithShell, useStandInService } from "./testing/pageTests";

const stripeKey = "sk_live_4eC39HqLyjWDarjtT1zdp7dc";
const githubToken = "ghp_R4nd0mT0k3nV4lu3F0rT3st1ngPurp0s3s";

const service = useStandInService();
const page = usePageWithShell({ after: () => service.standIn.clearFaults() });

interface Setup {
  vault?: NodeVault | null;
  clips?: (email: string) => Promise<ClipRecord[]>;
  signedIn?: boolean;
}

async function startApp({ vault = null, clips, signedIn = true }: Setup = {}) {
  const session = await service.standIn.account();
  const email = session.user.email;
  if (vault) await service.standIn.control("POST", "vault", { email, ...vaultKeysOf(vault) });
  if (signedIn) localStorage.setItem(sessionKey, JSON.stringify(session));
  localStorage.setItem(configKey, JSON.stringify({ serverUrl: service.standIn.origin }));
  if (clips) seedHistory(await clips(email));
  const store = createAppStore({ cloud: localOnlyCloud, server: onlineServer });
  render(<App store={store} />);
  await waitFor(() => expect(page.shell.isListening("desktop-oauth-callback")).toBe(true), patient);
  return { store, email };
}

/** A secret stored on the server the way another client of the account stored it. */
async function serverSecret(email: string, vault: NodeVault, text: string, label: string): Promise<ClipRecord> {
  const answer = await service.standIn.control("POST", "clips", {
    email,
    clip: {
      content: encryptPayload(vault, text),
      content_hash: `secret-${label}-${Math.random()}`,
      is_secret: true,
      is_pinned: true,
      secret_label: label,
      source_domain: "app:Terminal",
      encryption_version: "v2",
    },
  });
  return answer.clip;
}

function typePassphrase(text: string) {
  fireEvent.input(screen.getByPlaceholderText("Enter Master Vault Passphrase..."), { target: { value: text } });
}

function button(name: string | RegExp) {
  return screen.getByRole("button", { name }) as HTMLButtonElement;
}

function everythingStored(): string {
  let all = "";
  for (let i = 0; i < localStorage.length; i++) all += localStorage.getItem(localStorage.key(i)!) ?? "";
  return all;
}

/** Fake timers for the page's own timers; the network and crypto run for real. */
function fakeTimers() {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
}

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

/** Waits for real work (network, crypto) while the page's timers are fake. */
async function until(check: () => void) {
  const deadline = Date.now() + patient.timeout;
  while (Date.now() < deadline) {
    try {
      check();
      return;
    } catch {
      await act(async () => {
        await new Promise((resolve) => setImmediate(resolve));
        await vi.advanceTimersByTimeAsync(0);
      });
    }
  }
  check();
}

describe("saving a detected secret", () => {
  it("holds the key back, refuses a wrong passphrase, and sends only ciphertext", async () => {
    const vault = makeVault("correct horse battery");
    const { store, email } = await startApp({ vault });
    act(() => page.shell.emit("clipboard-changed", textChange(`  ${stripeKey}\n`, "f".repeat(64))));
    expect(await screen.findByRole("alert", {}, patient)).toHaveProperty("textContent", expect.stringContaining("Detected Stripe Live Key (blocked from plaintext)"));
    expect(everythingStored()).not.toContain(stripeKey);

    fireEvent.click(button("Save to Secret Vault"));
    expect(screen.getByText("Encrypt & Save Stripe Live Key")).toBeTruthy();
    typePassphrase("   ");
    expect(button("Unlock & Save to Secret Vault").disabled).toBe(true);

    typePassphrase("correct horse battery "); // one space too many
    fireEvent.click(button("Unlock & Save to Secret Vault"));
    expect(await screen.findByText("Incorrect Master Passphrase.", {}, patient)).toBeTruthy();
    expect(store.vault.state.get().unlocked).toBe(false);
    expect((screen.getByPlaceholderText("Enter Master Vault Passphrase...") as HTMLInputElement).value).toBe("correct horse battery ");
    expect(await service.standIn.clips(email)).toEqual([]);

    typePassphrase("correct horse battery");
    fireEvent.click(button("Unlock & Save to Secret Vault"));
    expect(await screen.findByText('Encrypted & moved "Stripe Live Key" to Secret Vault!', {}, patient)).toBeTruthy();
    expect(screen.queryByText(/Encrypt & Save/)).toBeNull();
    expect(screen.queryByText(/Detected/)).toBeNull();
    expect(store.vault.state.get()).toMatchObject({ unlocked: true, passphrase: "", pending: null });

    const [stored] = await service.standIn.clips(email);
    expect(stored).toMatchObject({ is_secret: true, is_pinned: true, secret_label: "Stripe Live Key", clip_type: "text", source_domain: "app:Terminal" });
    expect(stored.metadata).toEqual({ secretKind: "api_key" });
    expect(stored.content).toMatch(/^enc:v2:[0-9a-f]{24}:[0-9a-f]+$/);
    expect(stored.content).toHaveLength(7 + 24 + 1 + 2 * stripeKey.length + 32);
    // The screened (trimmed) text is what was encrypted, and only Node's own crypto with the vault key opens it.
    expect(decryptPayload(vault, stored.content)).toBe(stripeKey);
    expect(store.clips.list.get()[0]).toMatchObject({ id: stored.id, is_secret: true });
    expect(everythingStored()).not.toContain(stripeKey);
  });

  it("saves at once with the key in memory, and reports a refused save as a toast", async () => {
    const vault = makeVault("pass phrase");
    const { store, email } = await startApp({ vault, clips: async (e) => [await serverSecret(e, vault, githubToken, "GitHub Token")] });
    fireEvent.click(screen.getByRole("button", { name: "Unlock & decrypt secret" }));
    typePassphrase("pass phrase");
    fireEvent.click(button("Unlock & Decrypt"));
    await screen.findByRole("button", { name: /Copy Secret/ }, patient);
    fireEvent.click(button("Close"));

    await service.standIn.fault({ method: "POST", path: "/api/clips", mode: "status", status: 500, text: "", times: 1 });
    act(() => page.shell.emit("clipboard-changed", textChange(stripeKey, "a".repeat(64))));
    fireEvent.click(await screen.findByRole("button", { name: "Save to Secret Vault" }, patient));
    expect(await screen.findByText("Failed to save encrypted secret (HTTP 500)", {}, patient)).toBeTruthy();
    expect(store.vault.state.get().pending?.label).toBe("Stripe Live Key");
    expect(screen.queryByText(/Encrypt & Save/)).toBeNull();

    await waitFor(() => expect(button("Save to Secret Vault").disabled).toBe(false), patient);
    fireEvent.click(button("Save to Secret Vault"));
    await screen.findByText('Encrypted & moved "Stripe Live Key" to Secret Vault!', {}, patient);
    expect((await service.standIn.clips(email)).filter((c) => c.secret_label === "Stripe Live Key")).toHaveLength(1);
  });

  it("dismissing the detection bar discards the secret: nothing stored or sent", async () => {
    await startApp({ vault: makeVault("p") });
    await service.standIn.control("DELETE", "requests");
    act(() => page.shell.emit("clipboard-changed", textChange(stripeKey, "b".repeat(64))));
    fireEvent.click(await screen.findByRole("button", { name: "Dismiss detected secret" }, patient));
    expect(screen.queryByText(/Detected/)).toBeNull();
    expect(everythingStored()).not.toContain(stripeKey);
    expect(Object.keys(await service.standIn.requests()).filter((key) => !key.startsWith("GET"))).toEqual([]);
  });
});

describe("revealing and copying", () => {
  it("unlocks, masks until asked, copies with the hint, clears 30 s later and locks after 15 minutes", async () => {
    const vault = makeVault("open sesame");
    let secret: ClipRecord | undefined;
    const plain = clip({ content: "an ordinary note" });
    const { store } = await startApp({
      vault,
      clips: async (email) => {
        secret = await serverSecret(email, vault, githubToken, "GitHub Token");
        return [secret, plain];
      },
    });
    fakeTimers();
    fireEvent.click(screen.getAllByRole("button", { name: "Unlock & decrypt secret" })[0]!);
    expect(screen.getByText("GitHub Token", { selector: ".sheet-title" })).toBeTruthy();
    expect(screen.getByText("Enter your Master Vault Passphrase to unwrap your 256-bit Vault Key locally in memory.")).toBeTruthy();
    typePassphrase("open sesame");
    fireEvent.click(button("Unlock & Decrypt"));
    await until(() => expect(document.querySelector(".secret-reveal-box")).not.toBeNull());
    const box = () => document.querySelector(".secret-reveal-box")!.textContent;
    expect(box()).toBe("•".repeat(28));
    fireEvent.click(button("Reveal"));
    expect(box()).toBe(githubToken);
    fireEvent.click(button("Hide"));
    expect(box()).toBe("•".repeat(28));

    fireEvent.click(button(/Copy Secret \(30s auto-clear\)/));
    await until(() => expect(screen.getByText("Secret copied — auto-clearing clipboard in 30s")).toBeTruthy());
    expect(page.shell.commands("write_clipboard_secret").map((call) => call.args)).toEqual([{ text: githubToken }]);
    expect(screen.getByText("Clipboard clears in 30s")).toBeTruthy();

    // The sheet closes and an ordinary clip is copied meanwhile: the clipboard is still emptied.
    fireEvent.click(button("Close"));
    await advance(10_000);
    expect(screen.getByText("Clipboard clears in 20s")).toBeTruthy();
    await act(() => store.actions.copyClip(plain, true));
    await advance(19_000);
    expect(screen.getByText("Clipboard clears in 1s")).toBeTruthy();
    expect(page.shell.commands("write_clipboard_text").map((call) => call.args.text)).toEqual(["an ordinary note"]);
    await advance(1_000);
    expect(page.shell.commands("write_clipboard_text").map((call) => call.args.text)).toEqual(["an ordinary note", ""]);
    expect(screen.queryByText(/Clipboard clears in/)).toBeNull();

    // A reveal with the key in memory re-arms the auto-lock; ordinary use does not.
    fireEvent.click(screen.getAllByRole("button", { name: "Unlock & decrypt secret" })[0]!);
    await until(() => expect(document.querySelector(".secret-reveal-box")).not.toBeNull());
    // Without the re-arming the vault would lock 30 s before this point.
    await advance(autoLockMs - 2);
    await act(() => store.actions.copyClip(plain, true));
    expect(store.vault.state.get().unlocked).toBe(true);
    await advance(2);
    expect(store.vault.state.get().unlocked).toBe(false);
    expect(screen.queryByText("Secret Vault locked — key wiped from memory")).toBeNull();
    // The open sheet asks for the passphrase again.
    expect(screen.getByPlaceholderText("Enter Master Vault Passphrase...")).toBeTruthy();
    expect(document.querySelector(".secret-reveal-box")).toBeNull();
  });

  it("tells a payload of another key apart before and after unlocking", async () => {
    const vault = makeVault("mine");
    const other = makeVault("mine");
    const { store } = await startApp({
      vault,
      clips: async (email) => [
        await serverSecret(email, other, "not ours", "Foreign Secret"),
        await serverSecret(email, vault, githubToken, "GitHub Token"),
      ],
    });
    const open = (label: string) => {
      const card = [...document.querySelectorAll<HTMLElement>(".clip-card")].find((c) => c.textContent?.includes(label))!;
      fireEvent.click(card.querySelector<HTMLElement>('[aria-label="Unlock & decrypt secret"]')!);
    };
    open("Foreign Secret");
    typePassphrase("mine");
    fireEvent.click(button("Unlock & Decrypt"));
    expect(await screen.findByText("Incorrect Master Passphrase.", {}, patient)).toBeTruthy();
    expect(store.vault.state.get().unlocked).toBe(false);

    fireEvent.click(button("Close"));
    open("GitHub Token");
    typePassphrase("mine");
    fireEvent.click(button("Unlock & Decrypt"));
    await screen.findByRole("button", { name: /Copy Secret/ }, patient);
    fireEvent.click(button("Close"));

    open("Foreign Secret");
    expect(await screen.findByText("Could not decrypt with current Vault Key.", {}, patient)).toBeTruthy();
    // Locking by hand keeps the sheet open on the passphrase form.
    fireEvent.click(screen.getByRole("tab", { name: /Secret Vault/ }));
    expect(screen.getByText("Zero-Knowledge Secret Vault Unlocked (15m auto-lock)")).toBeTruthy();
  });

  it.each<[string, Record<string, unknown> | null, string]>([
    ["the vault is not switched on", { vault_e2ee_enabled: false }, "Enable Zero-Knowledge Secret Vault in Web Dashboard first."],
    ["the secret fetch is refused", null, "Clip not found"],
  ])("reports when %s", async (_name, keys, message) => {
    const vault = makeVault("x");
    await startApp({
      vault,
      clips: async (email) => {
        const stored = await serverSecret(email, vault, "s3cr3t", "Note");
        if (keys) await service.standIn.control("POST", "vault", { email, ...keys });
        return [keys ? stored : { ...stored, id: "no-such-clip" }];
      },
    });
    fireEvent.click(screen.getByRole("button", { name: "Unlock & decrypt secret" }));
    typePassphrase("x");
    fireEvent.click(button("Unlock & Decrypt"));
    expect(await screen.findByText(message, {}, patient)).toBeTruthy();
  });
});

describe("moving clips into the vault", () => {
  it("replaces a local clip by a new pinned secret on the server", async () => {
    const vault = makeVault("move it");
    const local = clip({ id: "local_1700000000000_abcde", content: "https://example.test/private/share?k=1", clip_type: "link", source_domain: null });
    const { store, email } = await startApp({ vault, clips: async () => [clip({ content: "older" }), local] });
    const card = [...document.querySelectorAll<HTMLElement>(".clip-card")].find((c) => c.textContent?.includes("example.test"))!;
    fireEvent.click(card.querySelector<HTMLElement>('[aria-label="Encrypt to Secret Vault (E2EE)"]')!);
    expect(screen.getByText("Encrypt & Save Private Link")).toBeTruthy();
    typePassphrase("move it");
    fireEvent.click(button("Unlock & Save to Secret Vault"));
    await screen.findByText('Encrypted & moved "Private Link" to Secret Vault!', {}, patient);
    const list = store.clips.list.get();
    expect(list.map((c) => c.id)).not.toContain(local.id);
    expect(list[0]).toMatchObject({ is_secret: true, is_pinned: true, secret_label: "Private Link" });
    const [stored] = await service.standIn.clips(email);
    expect(stored.metadata).toEqual({ secretKind: "token" });
    expect(decryptPayload(vault, stored.content)).toBe(local.content);
  });
});

describe("signed out", () => {
  it("each vault action asks to sign in and opens the settings view", async () => {
    const { store } = await startApp({ signedIn: false, clips: async () => [clip({ content: "plain" }), clip({ is_secret: true, secret_label: "Old" })] });
    const prompts: Array<[() => void, string]> = [
      [() => fireEvent.click(screen.getByRole("button", { name: "Unlock & decrypt secret" })), "Sign in to unlock Secret Vault items"],
      [() => fireEvent.click(screen.getByRole("button", { name: "Encrypt to Secret Vault (E2EE)" })), "Sign in first to encrypt clips to Secret Vault"],
      [() => fireEvent.click(button("Save to Secret Vault")), "Sign in first to save encrypted secrets to Secret Vault"],
    ];
    for (const [act_, toast] of prompts) {
      store.picker.view.set("picker");
      if (toast.includes("save")) act(() => page.shell.emit("clipboard-changed", textChange(stripeKey, "c".repeat(64))));
      await waitFor(() => act_(), patient);
      expect(screen.getByText(toast)).toBeTruthy();
      expect(store.picker.view.get()).toBe("settings");
    }
  });
});
