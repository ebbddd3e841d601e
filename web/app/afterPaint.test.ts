// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { afterNextPaint } from "./afterPaint";

describe("afterNextPaint", () => {
  let frames: Array<() => void>;
  let hidden: boolean;
  const later = (work: () => void, ms: number) => void setTimeout(work, ms);

  beforeEach(() => {
    vi.useFakeTimers();
    frames = [];
    hidden = false;
    vi.stubGlobal("requestAnimationFrame", (callback: () => void) => frames.push(callback));
    Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("runs once, after the next frame", () => {
    const work = vi.fn();
    afterNextPaint(work, later);
    vi.advanceTimersByTime(50);
    expect(work).not.toHaveBeenCalled();
    frames.shift()?.();
    expect(work).not.toHaveBeenCalled();
    vi.advanceTimersByTime(0);
    expect(work).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(500);
    expect(work).toHaveBeenCalledTimes(1);
  });

  it("runs at once in a page that paints no frames, and at the limit when no frame comes", () => {
    hidden = true;
    const atOnce = vi.fn();
    afterNextPaint(atOnce, later);
    expect(atOnce).toHaveBeenCalledTimes(1);

    hidden = false;
    const waiting = vi.fn();
    afterNextPaint(waiting, later, 100);
    vi.advanceTimersByTime(99);
    expect(waiting).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(waiting).toHaveBeenCalledTimes(1);
    frames.shift()?.();
    vi.advanceTimersByTime(10);
    expect(waiting).toHaveBeenCalledTimes(1);
  });
});
