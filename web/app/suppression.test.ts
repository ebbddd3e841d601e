import { afterEach, describe, expect, it, vi } from "vitest";
import { Suppression } from "./suppression";

afterEach(() => vi.useRealTimers());

describe("Suppression", () => {
  it("holds a deleted clip's id and hash for 15 seconds", () => {
    vi.useFakeTimers();
    const suppression = new Suppression();
    suppression.add("clip-1", "hash-1");
    expect(suppression.has("other", "hash-1")).toBe(true);
    expect(suppression.has("clip-1")).toBe(true);
    vi.advanceTimersByTime(14_999);
    expect(suppression.has("clip-1")).toBe(true);
    vi.advanceTimersByTime(1);
    expect(suppression.has("clip-1", "hash-1")).toBe(false);
  });
});

describe("Suppression of content deleted twice", () => {
  it("runs from the latest deletion of each id and hash", () => {
    vi.useFakeTimers();
    const suppression = new Suppression();
    suppression.add("clip-1", "H");
    vi.advanceTimersByTime(10_000);
    suppression.add("clip-2", "H");
    vi.advanceTimersByTime(5_000);
    expect(suppression.has("clip-1")).toBe(false);
    expect(suppression.has("other", "H")).toBe(true);
    vi.advanceTimersByTime(9_999);
    expect(suppression.has("clip-2", "H")).toBe(true);
    vi.advanceTimersByTime(1);
    expect(suppression.has("clip-2", "H")).toBe(false);
    suppression.add("clip-3", "K");
    suppression.clear();
    expect(suppression.has("clip-3", "K")).toBe(false);
    expect(vi.getTimerCount()).toBe(0);
  });
});
