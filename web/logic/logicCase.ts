// A table-driven case that both the unit-test runner and the in-webview
// harness can run: each side is a thunk, so values that depend on the
// JavaScript engine (error messages, locale order) are computed by the engine
// that runs the case.
export interface LogicCase {
  name: string;
  actual: () => unknown;
  expected: () => unknown;
}

export interface CaseOutcome {
  name: string;
  ok: boolean;
  detail: string;
}

function isPlainRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Structural equality of JSON-like values; NaN equals NaN. */
export function deepEqual(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (Array.isArray(a) && Array.isArray(b)) {
    return a.length === b.length && a.every((item, i) => deepEqual(item, b[i]));
  }
  if (isPlainRecord(a) && isPlainRecord(b)) {
    const keysA = Object.keys(a).filter((k) => a[k] !== undefined);
    const keysB = Object.keys(b).filter((k) => b[k] !== undefined);
    return keysA.length === keysB.length && keysA.every((k) => deepEqual(a[k], b[k]));
  }
  return false;
}

function show(value: unknown): string {
  try {
    return JSON.stringify(value, (_k, v: unknown) => (typeof v === "number" && !Number.isFinite(v) ? String(v) : v)) ?? String(value);
  } catch {
    return String(value);
  }
}

/** Runs each case, catching what it throws, and says which disagree. */
export function runCases(cases: readonly LogicCase[]): CaseOutcome[] {
  return cases.map((c) => {
    try {
      const actual = c.actual();
      const expected = c.expected();
      const ok = deepEqual(actual, expected);
      return { name: c.name, ok, detail: ok ? "" : `got ${show(actual)}, want ${show(expected)}` };
    } catch (error) {
      return { name: c.name, ok: false, detail: `threw ${String(error)}` };
    }
  });
}

/** A case whose expectation is a fixed value. */
export function fixed(name: string, actual: () => unknown, expected: unknown): LogicCase {
  return { name, actual, expected: () => expected };
}

/** A case whose actual side is asynchronous, such as a Web Cryptography call. */
export interface AsyncLogicCase {
  name: string;
  actual: () => Promise<unknown>;
  expected: unknown;
}

export async function runAsyncCases(cases: readonly AsyncLogicCase[]): Promise<CaseOutcome[]> {
  const outcomes: CaseOutcome[] = [];
  for (const c of cases) {
    try {
      const actual = await c.actual();
      const ok = deepEqual(actual, c.expected);
      outcomes.push({ name: c.name, ok, detail: ok ? "" : `got ${show(actual)}, want ${show(c.expected)}` });
    } catch (error) {
      outcomes.push({ name: c.name, ok: false, detail: `threw ${String(error)}` });
    }
  }
  return outcomes;
}
