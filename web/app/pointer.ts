// Only a real pointer move selects a card. The engine also reports a move
// when the window appears under a resting pointer or the list scrolls
// beneath it; those must not take the selection away from the keyboard.

export interface PointerTracker {
  /** True when the pointer is somewhere else than at the last report. */
  moved(screenX: number, screenY: number): boolean;
}

export function createPointerTracker(): PointerTracker {
  let last: { x: number; y: number } | null = null;
  return {
    moved(x, y) {
      const previous = last;
      last = { x, y };
      return previous !== null && (previous.x !== x || previous.y !== y);
    },
  };
}
