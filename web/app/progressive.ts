// The list is rendered whole, but not all in one go: after the visible list
// changes, the cards it shows (see shownCards.ts) are rendered at once and
// the rest, which wait undisplayed, follow in small batches after each
// painted frame. A
// keystroke of search then costs one short frame, and the cards below the
// fold are in place long before anyone can scroll to them.

import { useEffect, useRef, useState } from "preact/hooks";

export const firstBatch = 16;
export const laterBatch = 24;

/**
 * How many entries of `list` to render now. A new `query` (search, filter,
 * collection) starts again from the first `first` entries (the cards the
 * list shows at once: the batches of the rest then start at the first card
 * that waits); a change of the list under the same query (a capture, a pin,
 * a deletion) keeps what is rendered, so the view does not jump while
 * someone is scrolled down. At least `first` are always rendered.
 */
export function useProgressiveCount<T>(list: readonly T[], selectedIndex: number, query: string, first = firstBatch): number {
  const state = useRef({ list, query, count: Math.min(list.length, first) });
  const [, rerender] = useState(0);
  if (state.current.query !== query) {
    state.current = { list, query, count: Math.min(list.length, Math.max(first, selectedIndex + 1)) };
  } else if (state.current.list !== list) {
    state.current = { list, query, count: Math.min(list.length, Math.max(state.current.count, first)) };
  } else {
    // More shown cards than rendered (the list measured, or scrolled): the batches go on after them.
    state.current.count = Math.max(state.current.count, Math.min(list.length, first));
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
  // Keyboard selection past the rendered part, or a scroll that shows more
  // cards, brings them in at once.
  return Math.max(state.current.count, Math.min(list.length, Math.max(first, selectedIndex + 1)));
}
