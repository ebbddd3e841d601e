// The application's state and operations in one place: each concern keeps
// its own cells (preferences, clips, session, vault, sign-in, picker, what
// the shell said), and the operations that span them are wired here. Views
// read the cells and call the operations; nothing here knows about them.

import { normalizeOrigin } from "../../sync/origin";
import { hideWindow, openExternal, showWindow } from "../bridge";
import { createCaptureIntake } from "../captureIntake";
import { createClipActions } from "../clipActions";
import { nextFilter } from "../clipView";
import { localOnlyCloud } from "../cloud";
import type { CloudActions } from "../cloud";
import { startApp } from "./startup";
import type { StartOptions, StartupHandlers } from "./startup";
import { createVaultPrompts } from "../vaultPrompts";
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
  /** The cloud side; signed out or without sync, every action does nothing. */
  cloud?: CloudActions;
}

export function createAppStore({ cloud = localOnlyCloud }: AppStoreOptions = {}) {
  const timers = createTimers();
  const preferences = createPreferences();
  const toast = createToast(timers);
  const clips = createClipsState(timers);
  const session = createSessionState();
  const vault = createVaultState(timers);
  const signIn = createSignInState();
  const desktop = createDesktopState();
  const picker = createPickerState({ clips: clips.list, config: preferences.config, collections: session.collections });
  const { showToast } = toast;

  const openSettings = () => picker.view.set("settings");
  // The search keeps the focus while the window is away, so the picker
  // comes back ready for typing in its very first frame.
  const hidePicker = () => {
    picker.focusSearch({ preventScroll: true });
    void hideWindow().catch(() => {});
  };
  const refreshClock = () => picker.now.set(Date.now());

  const vaultActions = createVaultPrompts({ session: session.session.get, showToast, openSettings });
  const clipActions = createClipActions({
    config: preferences.config.get,
    session: session.session.get,
    updateClips: clips.update,
    capturePaused: desktop.capturePaused.get,
    setCapturePausedState: desktop.capturePaused.set,
    showToast,
    markCopied: clips.markCopied,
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
      refreshClock();
      timers.later(() => picker.focusSearch(), searchFocusDelayMs);
      void cloud.syncNow({ silent: true }).catch(() => {});
    },
    capturePausedChanged: desktop.capturePaused.set,
    dashboardRequested: openDashboard,
    sessionExpired: onSessionExpired,
    stop: () => timers.stop(),
  };

  const store = {
    cloud,
    timers,
    preferences,
    toast,
    clips,
    session,
    vault,
    signIn,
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
      toggleTheme,
      toggleSettings,
      syncNow,
      refreshClock,
    },
    /** Starts the wiring to the shell and the cloud; returns what stops it and every timer. */
    start: (options?: StartOptions) => startApp(store, { clockTickMs, ...options }),
  };
  return store;
}

export type AppStore = ReturnType<typeof createAppStore>;
