// The page's start-up wiring: what it asks the shell, the shell events it
// subscribes to (in this order, once both answers are in), the first silent
// sync with its timers, the minute clock of relative times, and the undoing
// of all of it when the page stops.

import type { ClipboardChangePayload, PlatformInfo } from "../bridge";
import {
  getCapturePaused,
  getPlatformInfo,
  onCapturePausedChange,
  onClipboardChange,
  onDashboardRequested,
  onOAuthCallback,
  onPickerShown,
} from "../bridge";
import type { CloudActions } from "../cloud";
import { watchPageCopies } from "../pageCopies";

export interface StartupHandlers {
  platformKnown(info: PlatformInfo, capturePaused: boolean): void;
  clipboardChanged(payload: ClipboardChangePayload): void;
  pickerShown(): void;
  capturePausedChanged(paused: boolean): void;
  dashboardRequested(): void;
  /** The loopback listener handed over a browser sign-in's session. */
  oauthCallback(payload: Record<string, unknown>): void;
  sessionExpired(): void;
  /** Cancels the page's own timers when it stops. */
  stop(): void;
}

export interface StartupTarget {
  startup: StartupHandlers;
  cloud: CloudActions;
  timers: { every(work: () => void, ms: number): () => void };
  actions: { refreshClock(): void };
}

export interface StartOptions {
  /** Called with the session-expiry handler at start and with null at stop. */
  registerSessionExpired?: (handler: (() => void) | null) => void;
  /** Refresh period of relative times while the window is visible. */
  clockTickMs?: number;
}

/** Starts the page's wiring; returns what undoes it. */
export function startApp(target: StartupTarget, { registerSessionExpired, clockTickMs = 60_000 }: StartOptions = {}): () => void {
  const { startup: handlers, cloud } = target;
  let running = true;
  const unsubscribers: Array<() => void> = [];
  const keep = (subscription: Promise<() => void>) =>
    subscription.then((off) => (running ? unsubscribers.push(off) : off()), () => {});

  registerSessionExpired?.(handlers.sessionExpired);

  // Without the shell's answers nothing is subscribed; the rest still runs.
  Promise.all([getPlatformInfo(), getCapturePaused()]).then(
    async ([info, paused]) => {
      if (!running) return;
      handlers.platformKnown(info, paused);
      await keep(onClipboardChange(handlers.clipboardChanged));
      await keep(onPickerShown(handlers.pickerShown));
      await keep(onCapturePausedChange(handlers.capturePausedChanged));
      await keep(onDashboardRequested(handlers.dashboardRequested));
      await keep(onOAuthCallback(handlers.oauthCallback));
    },
    () => {},
  );

  void cloud.syncNow({ silent: true }).catch(() => {});
  const stopBackgroundSync = cloud.startBackgroundSync();

  // Relative times ("5m", "3h") follow the clock while anyone can see them:
  // once a minute while visible, and at once when the window comes back.
  const visible = () => typeof document === "undefined" || !document.hidden;
  const stopClock = target.timers.every(() => {
    if (visible()) target.actions.refreshClock();
  }, clockTickMs);
  const onVisibility = () => {
    if (visible()) target.actions.refreshClock();
  };
  if (typeof document !== "undefined") document.addEventListener("visibilitychange", onVisibility);
  // What the user copies inside the page is the program's own copy.
  const stopPageCopies = typeof document !== "undefined" ? watchPageCopies(document) : () => {};

  return () => {
    running = false;
    for (const off of unsubscribers.splice(0)) off();
    stopBackgroundSync();
    stopClock();
    stopPageCopies();
    if (typeof document !== "undefined") document.removeEventListener("visibilitychange", onVisibility);
    registerSessionExpired?.(null);
    handlers.stop();
  };
}
