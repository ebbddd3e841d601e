// The page's own timers. Each belongs to the store that started it and ends
// with it, so a stopped page leaves nothing behind to fire.

export interface Slot {
  /** Starts the timer, replacing the one running in this slot. */
  start(ms: number, work: () => void): void;
  clear(): void;
}

export interface Timers {
  /** Runs work once after `ms`. */
  later(work: () => void, ms: number): void;
  /** A timer that a new start replaces (a toast's, a mark's, an expiry's). */
  slot(): Slot;
  /** Runs work every `ms` until stopped; returns what stops it. */
  every(work: () => void, ms: number): () => void;
  /** Cancels every timer. */
  stop(): void;
}

export function createTimers(): Timers {
  const pending = new Set<ReturnType<typeof setTimeout>>();
  const repeating = new Set<ReturnType<typeof setInterval>>();
  const later = (work: () => void, ms: number) => {
    const timer = setTimeout(() => {
      pending.delete(timer);
      work();
    }, ms);
    pending.add(timer);
    return timer;
  };
  return {
    later: (work, ms) => void later(work, ms),
    slot() {
      let timer: ReturnType<typeof setTimeout> | undefined;
      const clear = () => {
        if (timer === undefined) return;
        clearTimeout(timer);
        pending.delete(timer);
        timer = undefined;
      };
      return {
        start(ms, work) {
          clear();
          const mine = later(() => {
            if (timer === mine) timer = undefined;
            work();
          }, ms);
          timer = mine;
        },
        clear,
      };
    },
    every(work, ms) {
      const timer = setInterval(work, ms);
      repeating.add(timer);
      return () => {
        clearInterval(timer);
        repeating.delete(timer);
      };
    },
    stop() {
      for (const timer of pending) clearTimeout(timer);
      for (const timer of repeating) clearInterval(timer);
      pending.clear();
      repeating.clear();
    },
  };
}
