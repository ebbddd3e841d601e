import { describe, expect, it } from "vitest";
import { cardsToShow, firstCardsToShow, firstShown, shortestCardPitch, shownAhead } from "./shownCards";

describe("cards to show", () => {
  const view = { viewHeight: 300, scrollTop: 0 };
  it.each([
    // The shown part reaches half a view below the visible bottom: nothing more.
    ["far enough", 16, 250, { ...view, restTop: 1000 }, 64, 16],
    ["just far enough", 16, 250, { ...view, restTop: 450 }, 64, 16],
    // Scrolled down to 650: the view wants cards down to 1100, 100 px more than shown.
    ["scrolled near the waiting cards", 16, 250, { ...view, scrollTop: 650, restTop: 1000 }, 64, 16 + 2 + shownAhead],
    // A drag of the scroll bar to the end shows every card at once.
    ["scrolled to the end", 16, 250, { ...view, scrollTop: 20000, restTop: 1000 }, 64, 250],
    ["all shown", 250, 250, { ...view, scrollTop: 15000, restTop: 16000 }, 64, 250],
    ["a short list", 3, 3, { ...view, restTop: 180 }, 64, 3],
    ["no measured pitch yet", 0, 40, { ...view, restTop: 0 }, 0, 40],
  ])("%s", (_name, shown, total, geometry, pitch, expected) => {
    expect(cardsToShow(shown, total, geometry, pitch)).toBe(expected);
  });
});

describe("cards shown at once after a new search", () => {
  // Shown at once, the shortest cards fill the view, scrolled or not; the
  // check after the frame then shows the ones half a view below it.
  it.each([
    [335, 0],
    [1000, 0],
    [335, 1000],
  ])("fill a view of %i px scrolled to %i, and leave the rest to the next frame's check", (viewHeight, scrollTop) => {
    const first = firstCardsToShow({ viewHeight, scrollTop });
    expect(first * shortestCardPitch).toBeGreaterThanOrEqual(scrollTop + viewHeight + shortestCardPitch);
    const geometry = { viewHeight, scrollTop, restTop: first * shortestCardPitch };
    const next = cardsToShow(first, 250, geometry, shortestCardPitch);
    expect(next).toBeGreaterThan(first);
    expect(cardsToShow(next, 250, { ...geometry, restTop: next * shortestCardPitch }, shortestCardPitch)).toBe(next);
  });

  it.each([
    ["a list never measured", null, firstShown],
    ["a list not laid out", { viewHeight: 0, scrollTop: 0 }, firstShown],
    // The picker's usual 335 px hold at most 6 of the shortest cards and part of one more: one more.
    ["the picker's usual height", { viewHeight: 335, scrollTop: 0 }, 7],
    ["a tall window", { viewHeight: 1000, scrollTop: 0 }, 19],
    ["a list scrolled down", { viewHeight: 335, scrollTop: 1000 }, 25],
  ])("%s", (_name, view, expected) => {
    expect(firstCardsToShow(view)).toBe(expected);
  });
});
