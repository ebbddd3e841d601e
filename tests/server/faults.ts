// Misbehaviour on command: rules that make matching requests fail in the
// ways a real service or network can.

import { textClipRecord } from "../../web/sync/testing/clipRecord";

export type FaultMode =
  /** Answer with `status` and `body` (JSON) or `text`. */
  | "status"
  /** A 200 answer whose body is not JSON. */
  | "non-json"
  /** A 200 answer with an empty JSON object: every field missing. */
  | "missing-fields"
  /** Wait `delayMs`, then answer as usual. */
  | "slow"
  /** Take the request and never answer. */
  | "never"
  /** Close the connection without an answer. */
  | "drop"
  /** A 200 clip list of `count` generated clips. */
  | "many-clips";

export interface FaultRule {
  id: number;
  /** Matches every method when absent. */
  method?: string;
  /** Matches request paths that begin with it. */
  path: string;
  mode: FaultMode;
  status?: number;
  body?: unknown;
  text?: string;
  delayMs?: number;
  count?: number;
  /** How many requests it applies to; every one when absent. */
  times?: number;
}

export class Faults {
  private rules: FaultRule[] = [];
  private nextId = 1;

  add(rule: Omit<FaultRule, "id">): FaultRule {
    const added = { ...rule, id: this.nextId++ };
    this.rules.push(added);
    return added;
  }

  clear(): void {
    this.rules = [];
  }

  /** The first rule for this request, used up by one when it counts its requests. */
  take(method: string, path: string): FaultRule | null {
    const rule = this.rules.find((r) => (!r.method || r.method === method) && path.startsWith(r.path));
    if (!rule) return null;
    if (rule.times !== undefined) {
      rule.times -= 1;
      if (rule.times <= 0) this.rules = this.rules.filter((r) => r !== rule);
    }
    return rule;
  }
}

/** `count` clip rows of the given user, newest first. */
export function generatedClips(userId: string, count: number): unknown[] {
  const clips: unknown[] = [];
  const base = Date.now();
  for (let index = 0; index < count; index += 1) {
    const row = textClipRecord({
      id: `generated-${index}`,
      user_id: userId,
      content: `Generated clip ${index}`,
      content_hash: index.toString(16).padStart(64, "0"),
      source_domain: "app:Terminal",
      created_at: new Date(base - index * 1000).toISOString(),
    });
    clips.push({ ...row, deleted_at: null });
  }
  return clips;
}
