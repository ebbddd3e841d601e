// Which of the rendered cards the engine lays out and paints. Every card of
// the list is in the document (see progressive.ts), but only the cards from
// the top down to half a screen below what the list shows are displayed;
// the rest wait, undisplayed, behind a spacer of their estimated height, so
// the scroll bar is right. Scrolling towards them, or the selection moving
// to them, shows them. The engine then never holds hundreds of laid-out
// cards, and a keystroke of search that drops them from the list does not
// pay for taking them down.

import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";

/** Cards shown when the list cannot be measured (it is not laid out): more than a window's height. */
export const firstShown = 16;
/**
 * No card with the list's gap is shorter than this (a card of one line of
 * text and its meta line takes about 67 px), so this many pixels per card
 * always fill a view.
 */
export const shortestCardPitch = 56;
/** Cards shown beyond the selection, so the card after it is already laid out. */
export const shownAhead = 4;
/** How far below the view the shown cards reach, in views: a scroll by less comes onto cards already laid out. */
export const shownBelow = 0.5;
/** The card height assumed before one is measured (a one-line card and the list's gap). */
export const assumedCardPitch = 64;
/**
 * The list's view height assumed before it is measured: the list of the
 * window at its opening size when signed in (the sign-in bar, shown
 * otherwise, takes some of it).
 */
export const assumedViewHeight = 335;

export interface ListGeometry {
  /** The list's visible height. */
  viewHeight: number;
  /** How far the list is scrolled. */
  scrollTop: number;
  /** The top of the first waiting card (the spacer), from the top of the list's content. */
  restTop: number;
}

/** How far down the list's content the shown cards should reach. */
function shownReach(view: { viewHeight: number; scrollTop: number }): number {
  return view.scrollTop + view.viewHeight * (1 + shownBelow);
}

/**
 * How many cards should be shown so that the shown part reaches `shownBelow`
 * of a view below the visible bottom of the list: `shown` if it already does.
 */
export function cardsToShow(shown: number, total: number, geometry: ListGeometry, pitch: number): number {
  const wanted = shownReach(geometry);
  if (shown >= total || geometry.restTop >= wanted) return shown;
  return Math.min(total, shown + Math.ceil((wanted - geometry.restTop) / Math.max(1, pitch)) + shownAhead);
}

/** The part of the list in view when it was last measured. */
export interface ListView {
  viewHeight: number;
  scrollTop: number;
}

/**
 * How many cards a new search, filter or collection shows at once: enough
 * to fill the view however short the cards are, and no more, so the
 * keystroke's frame builds only the cards the user sees. The cards below
 * the view, which `cardsToShow` wants before anyone scrolls to them, come
 * with the check after that frame.
 */
export function firstCardsToShow(view: ListView | null): number {
  if (!view || view.viewHeight <= 0) return firstShown;
  return Math.ceil((view.scrollTop + view.viewHeight) / shortestCardPitch) + 1;
}

export interface ShownCards {
  /** Cards `0 .. count - 1` are shown. */
  count: number;
  /** The height of the spacer standing in for the waiting cards, in pixels. */
  restHeight: number;
  /** Reads the list's geometry and shows more cards when the view comes near the waiting ones. */
  check(list: HTMLElement | null): void;
  /** Whether the list has never been measured: its first cards are those of the assumed view until `measure`. */
  unmeasured: boolean;
  /** Measures the list's view and shows the cards that fill it (`firstShown` when it is not laid out), if it shows fewer. */
  measure(list: HTMLElement | null): void;
}

/**
 * The shown part of a list of `total` cards. A new `query` starts again from
 * the first cards; a change of the list under the same query keeps what is
 * shown. The selected card and a few after it are always shown.
 */
// The list's view height when it was last measured. It outlives the list:
// when a search that left nothing (the empty state stands in for the list)
// is cleared, the list that comes back starts at its top with the cards its
// view needs.
let lastViewHeight = 0;

export function useShownCards(total: number, selectedIndex: number, query: string): ShownCards {
  // A list that was never measured (the page's first) shows at first the
  // cards a view of the assumed height needs; `measure`, called once these
  // are laid out and before the frame is painted, adds any more that its
  // real view needs. The first frame so builds about the cards in view, not
  // a fixed count reaching far below it, and at the window's opening size
  // it renders once.
  const state = useRef({
    query,
    count: firstCardsToShow({ viewHeight: lastViewHeight > 0 ? lastViewHeight : assumedViewHeight, scrollTop: 0 }),
    pitch: assumedCardPitch,
    view: null as ListView | null,
    unmeasured: lastViewHeight <= 0,
  });
  const [, rerender] = useState(0);
  if (state.current.query !== query) {
    state.current = { ...state.current, query, count: firstCardsToShow(state.current.view) };
  }
  state.current.count = Math.max(state.current.count, selectedIndex + 1 + shownAhead);
  const count = Math.min(total, state.current.count);

  const check = (list: HTMLElement | null) => {
    const rest = list?.lastElementChild;
    if (!list || !rest?.classList.contains("clip-list-rest")) return;
    const shown = Math.min(total, state.current.count);
    const listTop = list.getBoundingClientRect().top + list.clientTop;
    const restTop = rest.getBoundingClientRect().top - listTop + list.scrollTop;
    if (shown > 0 && restTop > 0) state.current.pitch = restTop / shown;
    state.current.view = { viewHeight: list.clientHeight, scrollTop: list.scrollTop };
    lastViewHeight = list.clientHeight;
    const next = cardsToShow(shown, total, { viewHeight: list.clientHeight, scrollTop: list.scrollTop, restTop }, state.current.pitch);
    if (next !== shown) {
      state.current.count = next;
      rerender((n) => n + 1);
    }
  };
  const measure = (list: HTMLElement | null) => {
    if (!state.current.unmeasured) return;
    state.current.unmeasured = false;
    const view = list && list.clientHeight > 0 ? { viewHeight: list.clientHeight, scrollTop: list.scrollTop } : null;
    if (view) {
      state.current.view = view;
      lastViewHeight = view.viewHeight;
    }
    const next = Math.max(state.current.count, firstCardsToShow(view));
    if (next !== state.current.count) {
      state.current.count = next;
      rerender((n) => n + 1);
    }
  };
  return {
    count,
    restHeight: Math.max(0, total - count) * state.current.pitch,
    check,
    unmeasured: state.current.unmeasured,
    measure,
  };
}

/**
 * Once the list's first cards are laid out, and before the frame is
 * painted, measures a list that was never measured (see useShownCards).
 */
export function useFirstMeasure(shown: ShownCards, list: () => HTMLElement | null) {
  useLayoutEffect(() => {
    if (shown.unmeasured) shown.measure(list());
  });
}

/** After each render, in the next frame, shows more cards if the view already reaches the waiting ones. */
export function useCheckAfterFrame(shown: ShownCards, list: () => HTMLElement | null) {
  useEffect(() => {
    const frame = requestAnimationFrame(() => shown.check(list()));
    return () => cancelAnimationFrame(frame);
  });
}
