// Views read the store through this hook: a component renders again when a
// cell it reads changes, and only then. While the page is hidden the render
// waits until it is shown (see renderHold.ts).

import { useLayoutEffect, useReducer, useRef } from "preact/hooks";
import { dropHeldRender, holdWhileHidden } from "./renderHold";
import type { Cell } from "./store/cell";

export function useCell<T>(source: Cell<T>): T {
  const value = source.get();
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const shown = useRef(value);
  shown.current = value;
  useLayoutEffect(() => {
    const check = () => {
      if (Object.is(source.get(), shown.current) || holdWhileHidden(check)) return;
      rerender(0);
    };
    check(); // A change between the render and the subscription is not missed.
    const stop = source.subscribe(check);
    return () => {
      stop();
      dropHeldRender(check);
    };
  }, [source]);
  return value;
}
