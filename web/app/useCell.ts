// Views read the store through this hook: a component renders again when a
// cell it reads changes, and only then.

import { useLayoutEffect, useReducer, useRef } from "preact/hooks";
import type { Cell } from "./store/cell";

export function useCell<T>(source: Cell<T>): T {
  const value = source.get();
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const shown = useRef(value);
  shown.current = value;
  useLayoutEffect(() => {
    const check = () => {
      if (!Object.is(source.get(), shown.current)) rerender(0);
    };
    check(); // A change between the render and the subscription is not missed.
    return source.subscribe(check);
  }, [source]);
  return value;
}
