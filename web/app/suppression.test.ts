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
