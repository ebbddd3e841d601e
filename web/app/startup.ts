// The page's start-up wiring: what it asks the shell, the shell events it
// subscribes to (in this order, once both answers are in), the first silent
// sync with its timers, and the undoing of all of it when the page stops.

import { useEffect } from "preact/hooks";
import type { ClipboardChangePayload, PlatformInfo } from "./bridge";
import {
  getCapturePaused,
  getPlatformInfo,
  onCapturePausedChange,
  onClipboardChange,
  onDashboardRequested,
  onPickerShown,
} from "./bridge";
import type { CloudActions } from "./cloud";

export interface StartupHandlers {
  platformKnown(info: PlatformInfo, capturePaused: boolean): void;
  clipboardChanged(payload: ClipboardChangePayload): void;
  pickerShown(): void;
  capturePausedChanged(paused: boolean): void;
  dashboardRequested(): void;
  sessionExpired(): void;
  /** Cancels the page's own timers when it stops. */
  stop(): void;
}

/** `handlers` and `cloud` must stay the same for the life of the page. */
export function useStartup(
  handlers: StartupHandlers,
  cloud: CloudActions,
  registerSessionExpired?: (handler: (() => void) | null) => void,
): void {
  useEffect(() => {
    let mounted = true;
    const unsubscribers: Array<() => void> = [];
    const keep = (subscription: Promise<() => void>) =>
      subscription.then((off) => (mounted ? unsubscribers.push(off) : off()), () => {});

    registerSessionExpired?.(handlers.sessionExpired);

    // Without the shell's answers nothing is subscribed; the rest still runs.
    Promise.all([getPlatformInfo(), getCapturePaused()]).then(
      async ([info, paused]) => {
        if (!mounted) return;
        handlers.platformKnown(info, paused);
        await keep(onClipboardChange(handlers.clipboardChanged));
        await keep(onPickerShown(handlers.pickerShown));
        await keep(onCapturePausedChange(handlers.capturePausedChanged));
        await keep(onDashboardRequested(handlers.dashboardRequested));
      },
      () => {},
    );

    void cloud.syncNow({ silent: true }).catch(() => {});
    const stopBackgroundSync = cloud.startBackgroundSync();

    return () => {
      mounted = false;
      for (const off of unsubscribers.splice(0)) off();
      stopBackgroundSync();
      registerSessionExpired?.(null);
      handlers.stop();
    };
  }, [handlers, cloud, registerSessionExpired]);
}
