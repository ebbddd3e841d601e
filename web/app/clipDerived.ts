// Facts about a clip that its card shows, worked out once per clip record.
// The list replaces a record whenever the clip changes, so a cache keyed by
// the record stays correct and spares a keystroke of search from redoing them.

import { getCodeLanguageInfo } from "../logic/codeLanguage";
import type { CodeLanguageInfo } from "../logic/codeLanguage";
import { recognizeValue } from "../logic/values";
import type { RecognizedValue } from "../logic/values";
import type { ClipRecord } from "../sync/types";
import { clipTypeOf, isPlainClip } from "./clipView";

export interface ClipDerived {
  value: RecognizedValue | null;
  language: CodeLanguageInfo | null;
}

const cache = new WeakMap<ClipRecord, ClipDerived>();

export function deriveClip(clip: ClipRecord): ClipDerived {
  let derived = cache.get(clip);
  if (derived) return derived;
  const plain = isPlainClip(clip);
  const hint = typeof clip.metadata?.codeLanguage === "string" ? clip.metadata.codeLanguage : undefined;
  derived = {
    value: plain ? safely(() => recognizeValue(clip.content, clip.source_domain ?? undefined)) : null,
    language: plain && clipTypeOf(clip) === "code" ? safely(() => getCodeLanguageInfo(clip.content, hint)) : null,
  };
  cache.set(clip, derived);
  return derived;
}

/** A clip with content the recognisers cannot handle shows no badge rather than breaking the list. */
function safely<T>(work: () => T): T | null {
  try {
    return work() ?? null;
  } catch {
    return null;
  }
}
