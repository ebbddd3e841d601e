import { it } from "vitest";
import { worstTimes } from "./worstCases";
it("prints", () => {
  for (const [n, only] of [[2000, () => true], [10000, (s: string) => !/CodeLanguage/.test(s)]] as const) {
    const t0 = performance.now();
    for (const w of worstTimes(n, only)) console.log(`${n} ${w.subject.padEnd(30)} ${w.ms.toFixed(2).padStart(9)} ms  ${w.input}`);
    console.log("total", n, performance.now() - t0);
  }
}, 600_000);
