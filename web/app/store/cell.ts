// One piece of observable state: read it, replace it, hear of its changes.
// The application state is a handful of these, grouped by concern; views
// subscribe to the cells they show and nothing else.

export interface Cell<T> {
  get(): T;
  /** Replaces the value; listeners hear of it only when it really changed. */
  set(next: T): void;
  update(change: (current: T) => T): void;
  /** Returns what ends the subscription. */
  subscribe(listener: () => void): () => void;
}

export function cell<T>(initial: T): Cell<T> {
  let value = initial;
  const listeners = new Set<() => void>();
  const set = (next: T) => {
    if (Object.is(next, value)) return;
    value = next;
    for (const listener of [...listeners]) listener();
  };
  return {
    get: () => value,
    set,
    update: (change) => set(change(value)),
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}

/** The value of `compute` for the current values of `inputs`, worked out again only when one of them changed. */
export function memoize<A extends unknown[], R>(inputs: () => readonly [...A], compute: (...args: A) => R): () => R {
  let last: { args: readonly [...A]; result: R } | null = null;
  return () => {
    const args = inputs();
    if (last && last.args.length === args.length && last.args.every((arg, i) => Object.is(arg, args[i]))) {
      return last.result;
    }
    const result = compute(...(args as A));
    last = { args, result };
    return result;
  };
}
