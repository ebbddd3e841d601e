// The application's state and operations in one place: each concern keeps
// its own cells (preferences, clips, session, vault, sign-in, picker, what
// the shell said), and the operations that span them are wired here. Views
// read the cells and call the operations; nothing here knows about them.

import { normalizeOrigin } from "../../sync/origin";
import { afterNextPaint } from "../afterPaint";
import {
  hideWindow,
  openExternal,
  showWindow,
  startOAuthListener,
  writeClipboardSecret,
  writeClipboardText,
} from "../bridge";
import { createCaptureIntake } from "../captureIntake";
import { createClipActions } from "../clipActions";
import { pictureLostText } from "../clipImages";
import { nextFilter, previousFilter } from "../clipView";
import { localOnlyCloud } from "../cloud";
import type { CloudActions, CloudFactory } from "../cloud";
import { startApp } from "./startup";
import type { StartOptions, StartupHandlers } from "./startup";
import { offlineServer } from "../serverClient";
import type { ServerClient } from "../serverClient";
import { createSignInFlows } from "../signInFlows";
import type { VaultApi } from "../../vault/api";
import type { DesktopSession } from "../../sync/types";
import { createClipsState } from "./clips";
import { createDesktopState } from "./desktop";
import { createPickerState } from "./picker";
import { createPreferences } from "./preferences";
import { createSessionState } from "./session";
import { createSignInState } from "./signIn";
import { createTimers } from "./timers";
import { createToast } from "./toast";
import { createVaultState } from "./vault";

export const searchFocusDelayMs = 20;
/** How often relative times are refreshed while the window is visible. */
export const clockTickMs = 60_000;

export interface AppStoreOptions {
  /** The cloud side (or what makes it from the state); without it, every action does nothing. */
  cloud?: CloudActions | CloudFactory;
  /** The product server's client for signing in and the vault. */
  server?: ServerClient;
}

export function createAppStore({ cloud: cloudOption, server = offlineServer }: AppStoreOptions = {}) {
  const timers = createTimers();
  const preferences = createPreferences();
  const toast = createToast(timers);
  const clips = createClipsState(timers, { pictureLost: () => toast.showToast(pictureLostText) });
  const session = createSessionState();
  const signIn = createSignInState();
  const desktop = createDesktopState();
  const picker = createPickerState({ clips: clips.list, config: preferences.config, collections: session.collections });
  const { showToast } = toast;
  const cloud: CloudActions =
    typeof cloudOption === "function"
      ? cloudOption({
          session: session.session.get,
          // The refresh has stored the session already.
          sessionChanged: (next) => session.session.set(next),
          watchSession: (listener) => session.session.subscribe(() => listener(session.session.get())),
          clips: clips.list.get,
          updateClips: clips.update,
          setCollections: session.collections.set,
          setSyncing: session.syncing.set,
          showToast,
          isSuppressed: (id, hash) => clips.suppression.has(id, hash),
          fullImage: clips.fullImage,
        })
      : (cloudOption ?? localOnlyCloud);

  const openSettings = () => picker.view.set("settings");
  // The search keeps the focus while the window is away, so the picker
  // comes back ready for typing in its very first frame; the window goes
  // once that focus is painted, since its return shows the last frame the
  // page painted.
  const hidePicker = () => {
    picker.focusSearch({ preventScroll: true });
    afterNextPaint(() => void hideWindow().catch(() => {}), timers.later);
  };
  const refreshClock = () => picker.now.set(Date.now());

  // The vault's server calls go out with the current session; a refreshed
  // session becomes the current one.
  const signedInSession = (): DesktopSession => {
    const current = session.session.get();
    if (!current) throw new Error("Sign in to unlock Secret Vault items");
    return current;
  };
  const sessionChanged = (next: DesktopSession) => session.session.set(next);
  const vaultApi: VaultApi = {
    fetchVaultKeys: async () => server.fetchVaultKeys(signedInSession(), sessionChanged),
    fetchEncryptedSecret: async (id) => server.fetchEncryptedSecret(signedInSession(), id, sessionChanged),
    createSecretClip: async (ciphertext, label, kind, source) =>
      server.createSecretClip(signedInSession(), { ciphertext, label, kind, source }, sessionChanged),
    encryptExistingClip: async (id, ciphertext, label, kind) =>
      server.encryptExistingClip(signedInSession(), id, { ciphertext, label, kind }, sessionChanged),
  };
  const vault = createVaultState({
    timers,
    api: vaultApi,
    signedIn: () => session.session.get() !== null,
    showToast,
    openSettings,
    updateClips: clips.update,
    writeSecretToClipboard: writeClipboardSecret,
    writeClipboardText,
  });
  const vaultActions = vault;

  const signInFlows = createSignInFlows({
    form: signIn.form,
    timers,
    serverUrl: () => preferences.config.get().serverUrl,
    signIn: (mode, email, password) => server.signIn(mode, email, password, preferences.config.get().serverUrl),
    storeSession: (next) => session.setSession(next),
    setServerUrl: (origin) => preferences.updateConfig({ serverUrl: origin }),
    becomeSignedIn: (next) => session.setSession(next),
    showPicker: () => picker.view.set("picker"),
    showToast,
    syncSilently: () => void cloud.syncNow({ silent: true }).catch(() => {}),
    startOAuthListener,
    openExternal,
    randomBytes: (count) => globalThis.crypto.getRandomValues(new Uint8Array(count)),
    signOutEverywhere: () => {
      vault.forgetOnSignOut();
      session.setSession(null);
      session.collections.set([]);
    },
  });
  const clipActions = createClipActions({
    config: preferences.config.get,
    session: session.session.get,
    updateClips: clips.update,
    capturePaused: desktop.capturePaused.get,
    setCapturePausedState: desktop.capturePaused.set,
    showToast,
    markCopied: clips.markCopied,
    fullImage: clips.fullImage,
    openSecret: vaultActions.openSecret,
    suppression: clips.suppression,
    cloud,
    hideWindow: hidePicker,
    later: timers.later,
  });
  const { handleClipboardChange } = createCaptureIntake({
    config: preferences.config.get,
    session: session.session.get,
    updateClips: clips.update,
    keepCapture: clips.keepCaptured,
    holdPendingSecret: vault.holdPendingSecret,
    showPicker: () => {
      picker.view.set("picker");
      void showWindow().catch(() => {});
    },
    showToast,
    uploadNewCapture: (clip) => cloud.uploadNewCapture(clip),
  });

  const dashboardUrl = () =>
    `${normalizeOrigin(session.session.get()?.serverUrl ?? preferences.config.get().serverUrl)}/dashboard`;
  const openDashboard = () => void openExternal(dashboardUrl()).catch(() => {});

  const onSessionExpired = () => {
    session.expire();
    showToast("Cloud session expired — sign in again to sync to Dashboard");
  };

  const chooseCollection = (id: string | null) => {
    preferences.updateConfig({ activeCollectionId: id });
    picker.selectedIndex.set(0);
  };
  const cycleFilter = () => picker.changeFilter(nextFilter(picker.filter.get()));
  const cycleFilterBack = () => picker.changeFilter(previousFilter(picker.filter.get()));
  const toggleTheme = () =>
    preferences.updateConfig({ theme: preferences.theme.get() === "dark" ? "light" : "dark" });
  const toggleSettings = () => picker.view.set(picker.view.get() === "settings" ? "picker" : "settings");
  const syncNow = () => void cloud.syncNow({ silent: false }).catch(() => {});

  const startup: StartupHandlers = {
    platformKnown: (info, paused) => {
      desktop.platformInfo.set(info);
      desktop.capturePaused.set(paused);
    },
    clipboardChanged: handleClipboardChange,
    pickerShown: () => {
      picker.view.set("picker");
      picker.selectedIndex.set(0);
      picker.moreTransformsOpen.set(false);
      picker.shown.update((n) => n + 1);
      refreshClock();
      timers.later(() => picker.focusSearch(), searchFocusDelayMs);
      void cloud.syncNow({ silent: true }).catch(() => {});
    },
    capturePausedChanged: desktop.capturePaused.set,
    dashboardRequested: openDashboard,
    oauthCallback: signInFlows.handleOAuthCallback,
    sessionExpired: onSessionExpired,
    stop: () => {
      vault.stop();
      timers.stop();
      clips.suppression.clear();
    },
  };

  const store = {
    cloud,
    timers,
    preferences,
    toast,
    clips,
    session,
    vault,
    signIn: { ...signIn, ...signInFlows },
    desktop,
    picker,
    startup,
    actions: {
      ...clipActions,
      vault: vaultActions,
      showToast,
      updateConfig: preferences.updateConfig,
      openSettings,
      hidePicker,
      handleClipboardChange,
      dashboardUrl,
      openDashboard,
      onSessionExpired,
      chooseCollection,
      cycleFilter,
      cycleFilterBack,
      toggleTheme,
      toggleSettings,
      syncNow,
      refreshClock,
    },
    /** Starts the wiring to the shell and the cloud; returns what stops it and every timer. */
    start: (options?: StartOptions) => {
      void clips.sweepImages();
      return startApp(store, { clockTickMs, ...options });
    },
  };
  return store;
}

export type AppStore = ReturnType<typeof createAppStore>;
