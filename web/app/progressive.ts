// The list is rendered whole, but not all in one go: after the visible list
// changes, the first cards (more than a window's height) are rendered at once
// and the rest follow in small batches after each painted frame. A
// keystroke of search then costs one short frame, and the cards below the
// fold are in place long before anyone can scroll to them.

import { useEffect, useRef, useState } from "preact/hooks";

export const firstBatch = 16;
export const laterBatch = 24;

/**
 * How many entries of `list` to render now. A new `query` (search, filter,
 * collection) starts again from the first batch; a change of the list under
 * the same query (a capture, a pin, a deletion) keeps what is rendered, so the
 * view does not jump while someone is scrolled down.
 */
export function useProgressiveCount<T>(list: readonly T[], selectedIndex: number, query: string): number {
  const state = useRef({ list, query, count: Math.min(list.length, firstBatch) });
  const [, rerender] = useState(0);
  if (state.current.query !== query) {
    state.current = { list, query, count: Math.min(list.length, Math.max(firstBatch, selectedIndex + 1)) };
  } else if (state.current.list !== list) {
    state.current = { list, query, count: Math.min(list.length, Math.max(state.current.count, firstBatch)) };
  }
  useEffect(() => {
    if (state.current.count >= list.length) return;
    // Each batch waits for a frame to be painted first.
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => {
        state.current.count = Math.min(list.length, state.current.count + laterBatch);
        rerender((n) => n + 1);
      }, 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  });
  // Keyboard selection past the rendered part brings its card in at once.
  return Math.max(state.current.count, Math.min(list.length, selectedIndex + 1));
}
