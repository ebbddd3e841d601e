// The vault's flows: holding a detected secret, saving it or an existing clip
// into the vault, unlocking with the master passphrase, revealing and copying
// a secret with the clipboard cleared 30 s later, and locking (by hand, after
// 15 minutes, at sign-out).
//
// The plaintext of a secret goes only to the vault cryptography and, when the
// user copies it, to the clipboard; it is never written to storage or sent.

import { isLocalId } from "../logic/clipIds";
import { messageOf } from "../logic/errorMessage";
import { cutHistory } from "../logic/historyCut";
import { decryptClipSecret, encryptClipSecret } from "../logic/vaultCrypto";
import type { ClipRecord } from "../sync/types";
import type { VaultApi, VaultKeyInfo } from "./api";
import { pendingSecretForClip } from "./pendingSecret";
import type { PendingSecret } from "./pendingSecret";
import type { VaultState, VaultStateCell } from "./state";
import { requireVaultSetUp, unlockFailureMessage, unlockVaultKey } from "./unlock";

export const autoLockMs = 900_000;
export const clipboardClearSeconds = 30;
export const pendingSecretLifetimeMs = 180_000;

/** The page's timers (a slot is one timer that each new start replaces). */
export interface VaultTimers {
  slot(): { start(ms: number, work: () => void): void; clear(): void };
  every(work: () => void, ms: number): () => void;
}

export interface VaultContext {
  state: VaultStateCell;
  timers: VaultTimers;
  api: VaultApi;
  signedIn(): boolean;
  showToast(text: string): void;
  openSettings(): void;
  updateClips(change: (clips: ClipRecord[]) => ClipRecord[]): void;
  /** Puts a revealed secret on the clipboard, marked for clipboard managers. */
  writeSecretToClipboard(text: string): Promise<void>;
  /** Plain clipboard write, used to empty the clipboard. */
  writeClipboardText(text: string): Promise<void>;
}

export function createVaultFlows(ctx: VaultContext) {
  // The vault key object: only here, only in memory.
  let vaultKey: CryptoKey | null = null;
  // Raised by every lock, so an unlock still under way when the vault is
  // locked (or the user signs out) does not keep its key afterwards.
  let lockEpoch = 0;
  const autoLockTimer = ctx.timers.slot();
  const pendingTimer = ctx.timers.slot();
  let stopCountdownTimer: (() => void) | null = null;

  const get = () => ctx.state.get();
  const patch = (change: Partial<VaultState>) => ctx.state.set({ ...ctx.state.get(), ...change });

  const promptSignIn = (text: string) => {
    ctx.showToast(text);
    ctx.openSettings();
  };

  function lockVault(silent = false): void {
    vaultKey = null;
    lockEpoch++;
    autoLockTimer.clear();
    patch({ unlocked: false, revealedText: null, showPlaintext: false });
    if (!silent) ctx.showToast("Secret Vault locked — key wiped from memory");
  }

  function armAutoLock(): void {
    autoLockTimer.start(autoLockMs, () => lockVault(true));
  }

  function keepKey(key: CryptoKey): void {
    vaultKey = key;
    patch({ unlocked: true, passphrase: "" });
    armAutoLock();
  }

  function cacheKeyInfo(info: VaultKeyInfo | null): void {
    if (info) patch({ keyInfo: info });
  }

  function prefetchKeyInfo(): void {
    if (get().keyInfo) return;
    ctx.api.fetchVaultKeys().then(cacheKeyInfo, () => {});
  }

  async function keyInfo(): Promise<VaultKeyInfo | null> {
    return get().keyInfo ?? ctx.api.fetchVaultKeys();
  }

  /** Unlocks with the passphrase as typed; the key is not yet kept. */
  async function unlockWith(info: VaultKeyInfo | null, passphrase: string): Promise<CryptoKey> {
    const usable = requireVaultSetUp(info);
    cacheKeyInfo(usable);
    return unlockVaultKey(usable, passphrase);
  }

  // --- pending secrets -------------------------------------------------------

  /** A secret detected on capture: it replaces any pending one and expires after 180 s. */
  function holdPendingSecret(pending: PendingSecret): void {
    patch({ pending });
    pendingTimer.start(pendingSecretLifetimeMs, () => patch({ pending: null, saveSheetOpen: false }));
  }

  /** The detection bar's close button: the plaintext is discarded. */
  function dismissPendingSecret(): void {
    pendingTimer.clear();
    patch({ pending: null, saveSheetOpen: false });
  }

  async function encryptAndSave(key: CryptoKey, pending: PendingSecret | null = get().pending): Promise<void> {
    if (!ctx.signedIn() || !pending) return;
    const payload = await encryptClipSecret(pending.plaintext, key);
    const existing = pending.existingClipId;
    const result =
      existing && !isLocalId(existing)
        ? await ctx.api.encryptExistingClip(existing, payload, pending.label, pending.kind)
        : await ctx.api.createSecretClip(payload, pending.label, pending.kind, pending.sourceDomain);
    if (!result.ok) throw new Error(result.error);
    const saved = result.clip;
    ctx.updateClips((clips) =>
      cutHistory([saved, ...clips.filter((clip) => clip.id !== saved.id && (!existing || clip.id !== existing))]),
    );
    // Only the secret that was saved leaves; another one detected meanwhile stays pending.
    if (get().pending === pending) {
      pendingTimer.clear();
      patch({ pending: null });
    }
    patch({ saveSheetOpen: false });
    ctx.showToast(`Encrypted & moved "${pending.label}" to Secret Vault!`);
  }

  async function saveWithKeyInMemory(key: CryptoKey, pending: PendingSecret, fallback: string): Promise<void> {
    patch({ busy: true });
    try {
      await encryptAndSave(key, pending);
      armAutoLock();
    } catch (error) {
      ctx.showToast(messageOf(error) || fallback);
    } finally {
      patch({ busy: false });
    }
  }

  function openSaveSheet(): void {
    prefetchKeyInfo();
    patch({ passphrase: "", error: null, saveSheetOpen: true });
  }

  async function savePendingSecret(): Promise<void> {
    if (!ctx.signedIn()) return promptSignIn("Sign in first to save encrypted secrets to Secret Vault");
    const { pending, busy } = get();
    if (!pending || busy) return;
    if (vaultKey) return saveWithKeyInMemory(vaultKey, pending, "Failed to save encrypted secret");
    openSaveSheet();
  }

  async function moveClipToVault(clip: ClipRecord): Promise<void> {
    if (!ctx.signedIn()) return promptSignIn("Sign in first to encrypt clips to Secret Vault");
    const pending = pendingSecretForClip(clip);
    if (!pending || get().busy) return;
    if (vaultKey) return saveWithKeyInMemory(vaultKey, pending, "Failed to encrypt clip");
    // No expiry here; a capture's expiry timer still running drops this one too.
    patch({ pending });
    openSaveSheet();
  }

  async function unlockAndSave(): Promise<void> {
    const { pending, passphrase, busy } = get();
    if (!ctx.signedIn() || !pending || !passphrase.trim() || busy) return;
    patch({ busy: true, error: null });
    const epoch = lockEpoch;
    try {
      const key = await unlockWith(await keyInfo(), passphrase);
      if (epoch !== lockEpoch) return;
      keepKey(key);
      await encryptAndSave(key, pending);
    } catch (error) {
      patch({ error: unlockFailureMessage(error) });
    } finally {
      patch({ busy: false });
    }
  }

  function closeSaveSheet(clearError = false): void {
    patch(clearError ? { saveSheetOpen: false, error: null, passphrase: "" } : { saveSheetOpen: false, passphrase: "" });
  }

  // --- revealing -------------------------------------------------------------

  async function openSecret(clip: ClipRecord): Promise<void> {
    if (!ctx.signedIn()) return promptSignIn("Sign in to unlock Secret Vault items");
    patch({ revealClip: clip, revealedText: null, showPlaintext: false, error: null, passphrase: "" });
    prefetchKeyInfo();
    const key = vaultKey;
    if (!key) return;
    patch({ busy: true });
    try {
      const secret = await ctx.api.fetchEncryptedSecret(clip.id);
      if (!secret.ok) {
        patch({ error: secret.error });
        return;
      }
      // Always from the server's ciphertext, never from the list's content.
      const text = await decryptClipSecret(secret.ciphertext, key);
      if (get().revealClip?.id !== clip.id || vaultKey !== key) return;
      patch({ revealedText: text });
      armAutoLock();
    } catch {
      patch({ error: "Could not decrypt with current Vault Key." });
    } finally {
      patch({ busy: false });
    }
  }

  async function unlockAndReveal(): Promise<void> {
    const { revealClip: clip, passphrase, busy } = get();
    if (!ctx.signedIn() || !clip || !passphrase.trim() || busy) return;
    patch({ busy: true, error: null });
    const epoch = lockEpoch;
    try {
      const secretRequest = ctx.api.fetchEncryptedSecret(clip.id);
      // A failed fetch is reported after the vault check, so hold it until then.
      secretRequest.catch(() => {});
      const [info, secret] = await Promise.all([keyInfo(), secretRequest]);
      const usable = requireVaultSetUp(info);
      cacheKeyInfo(usable);
      if (!secret.ok) throw new Error(secret.error);
      const key = await unlockVaultKey(usable, passphrase);
      // The key is kept only once it opens this secret.
      const text = await decryptClipSecret(secret.ciphertext, key);
      if (epoch !== lockEpoch) return;
      keepKey(key);
      if (get().revealClip?.id === clip.id) patch({ revealedText: text });
    } catch (error) {
      patch({ error: unlockFailureMessage(error) });
    } finally {
      patch({ busy: false });
    }
  }

  function toggleShowPlaintext(): void {
    patch({ showPlaintext: !get().showPlaintext });
  }

  function closeRevealSheet(clearError = false): void {
    const change: Partial<VaultState> = { revealClip: null, revealedText: null, showPlaintext: false, passphrase: "" };
    if (clearError) change.error = null;
    patch(change);
  }

  function setPassphrase(passphrase: string): void {
    patch({ passphrase });
  }

  // --- copying with clearing ---------------------------------------------------

  function stopCountdown(): void {
    stopCountdownTimer?.();
    stopCountdownTimer = null;
  }

  async function copySecret(): Promise<void> {
    const text = get().revealedText;
    if (text === null) return;
    try {
      await ctx.writeSecretToClipboard(text);
    } catch {
      ctx.showToast("Could not copy secret to OS clipboard");
      return;
    }
    ctx.showToast(`Secret copied — auto-clearing clipboard in ${clipboardClearSeconds}s`);
    stopCountdown();
    patch({ countdown: clipboardClearSeconds });
    stopCountdownTimer = ctx.timers.every(() => {
      const next = (get().countdown ?? 1) - 1;
      if (next > 0) {
        patch({ countdown: next });
        return;
      }
      stopCountdown();
      patch({ countdown: null });
      // Whatever the clipboard holds by now is replaced by the empty text.
      void ctx.writeClipboardText("").catch(() => {});
    }, 1_000);
  }

  // --- sign-out and teardown ---------------------------------------------------

  /** At sign-out: locked silently and the cached key material forgotten. */
  function forgetOnSignOut(): void {
    lockVault(true);
    patch({ keyInfo: null });
  }

  /** The page stops: every timer ends and the key is dropped. */
  function stop(): void {
    autoLockTimer.clear();
    pendingTimer.clear();
    stopCountdown();
    vaultKey = null;
  }

  return {
    holdPendingSecret,
    dismissPendingSecret,
    savePendingSecret,
    moveClipToVault,
    unlockAndSave,
    closeSaveSheet,
    openSecret,
    unlockAndReveal,
    toggleShowPlaintext,
    closeRevealSheet,
    setPassphrase,
    copySecret,
    lockVault,
    armAutoLock,
    encryptAndSave,
    forgetOnSignOut,
    stop,
    /** Whether a vault key is held (for the views; the key itself stays here). */
    isUnlocked: () => vaultKey !== null,
  };
}

export type VaultFlows = ReturnType<typeof createVaultFlows>;
