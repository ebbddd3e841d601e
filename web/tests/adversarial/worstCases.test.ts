// Every recogniser, guesser, screener and transform against every hostile
// filler and the worst cases found for its patterns, at the longest text that
// reaches it from a capture and at four times that from the server. The
// bound is generous: the linear ones take a few milliseconds here even on a
// loaded machine, a pattern that backtracks without bound takes seconds.
import { describe, expect, it } from "vitest";
import { captureLimit, serverLimit, worstTimes } from "./worstCases";

const boundMs = 400;

describe("worst cases", () => {
  for (const length of [captureLimit, serverLimit]) {
    it(`hold every subject under ${boundMs} ms at ${length} characters`, () => {
      const slow = worstTimes(length).filter((worst) => worst.ms > boundMs);
      expect(slow.map((w) => `${w.subject} on ${w.input}: ${w.ms.toFixed(0)} ms`)).toEqual([]);
    }, 300_000);
  }
});
