// Only a real pointer move selects a card. The engine also reports a move
// when the window appears under a resting pointer, when the list scrolls or
// changes beneath it, and after the cards under it were laid out anew; those
// must not take the selection away from the keyboard. Such a report keeps
// one of the pointer's two positions: the list moved under it (the same
// place on the screen, another in the window), or the engine made the
// report up after a layout, when it gives the window position for the
// screen position too (the same place in the window). A real move changes
// both.

export interface PointerPosition {
  screenX: number;
  screenY: number;
  clientX: number;
  clientY: number;
}

export interface PointerTracker {
  /** True when the pointer is somewhere else than at the last report, on the screen and in the window. */
  moved(at: PointerPosition): boolean;
  /** Forgets the last report: the next one only tells where the pointer is (the window is going away). */
  forget(): void;
}

export function createPointerTracker(): PointerTracker {
  let last: PointerPosition | null = null;
  return {
    moved(at) {
      const previous = last;
      last = { screenX: at.screenX, screenY: at.screenY, clientX: at.clientX, clientY: at.clientY };
      if (previous === null) return false;
      const onScreen = previous.screenX !== at.screenX || previous.screenY !== at.screenY;
      const inWindow = previous.clientX !== at.clientX || previous.clientY !== at.clientY;
      return onScreen && inWindow;
    },
    forget() {
      last = null;
    },
  };
}
