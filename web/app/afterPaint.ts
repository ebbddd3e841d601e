// Work that waits for the page's next painted frame: the webview keeps the
// last frame it painted while its window is away and shows it first when the
// window comes back, so what the page changes just before the window hides
// is on screen on its return only if it was painted before the hide.

/**
 * Runs `work` once, after the next frame is painted; at once when the page
 * paints no frames (a hidden document, no requestAnimationFrame), and in any
 * case after `limitMs`. `later` is the page's timer.
 */
export function afterNextPaint(work: () => void, later: (work: () => void, ms: number) => void, limitMs = 100): void {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    work();
  };
  if (typeof document === "undefined" || document.hidden || typeof requestAnimationFrame !== "function") {
    run();
    return;
  }
  // The frame callback runs before the frame is painted; the timer after it.
  requestAnimationFrame(() => later(run, 0));
  later(run, limitMs);
}
