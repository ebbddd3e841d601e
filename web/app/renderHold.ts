// Views do not render while the page is hidden. The window spends most of its
// life hidden in the tray, and that is when almost every capture arrives:
// rendering each one there would build cards nobody sees, and the garbage of
// doing so, for every copy the user makes. The state behind the views stays
// current all the same (it is kept, stored and acted on outside them), so a
// view that hears of a change while the page is hidden only notes that it
// has to render, and renders when the page is shown again: in the first
// frame after the show, when it hears it is visible, or when the shell says
// it showed the picker, whichever comes first, so the first frame the user
// sees is drawn from the current state.

const waiting = new Set<() => void>();
let listening = false;
let releasing = false;

function hidden(): boolean {
  return typeof document !== "undefined" && document.hidden;
}

function onVisibilityChange(): void {
  if (!hidden()) releaseHeldRenders();
}

/**
 * Holds back `render` while the page is hidden: true when it is held (it
 * then runs once at the next release, however often it was held), false
 * when the page is visible and the caller should render now.
 */
export function holdWhileHidden(render: () => void): boolean {
  if (releasing || !hidden()) return false;
  // The first frame after the page is shown again runs its frame callbacks
  // before it is painted (a hidden page runs none): what waited renders
  // into that very frame, before the page may even hear it is visible.
  if (waiting.size === 0 && typeof requestAnimationFrame === "function") requestAnimationFrame(releaseHeldRenders);
  waiting.add(render);
  if (!listening) {
    listening = true;
    document.addEventListener("visibilitychange", onVisibilityChange);
  }
  return true;
}

/** Runs every render held back, in the order they were first held, even while the page is still hidden. */
export function releaseHeldRenders(): void {
  if (waiting.size === 0 || releasing) return;
  const renders = [...waiting];
  waiting.clear();
  releasing = true;
  try {
    for (const render of renders) render();
  } finally {
    releasing = false;
  }
}

/** Forgets a render that no longer needs to run (its view went away). */
export function dropHeldRender(render: () => void): void {
  waiting.delete(render);
}
