// The toast line: one message at a time, cleared 2,000 ms after it was shown.

import { cell } from "./cell";
import type { Timers } from "./timers";

export const toastMs = 2_000;

export function createToast(timers: Timers) {
  const text = cell<string | null>(null);
  const timer = timers.slot();
  function showToast(message: string): void {
    text.set(message);
    timer.start(toastMs, () => text.set(null));
  }
  return { text, showToast };
}

export type ToastState = ReturnType<typeof createToast>;
