// The shape of a stored plain text clip, for the rows that tests, their
// hosts and the stand-in service make up.

import type { ClipRecord } from "../types";

/** What tells one made-up text clip from another. */
export interface TextClipFields {
  id: string;
  user_id: string;
  content: string;
  content_hash: string;
  source_domain: string | null;
  created_at: string;
  /** The creation time unless given. */
  last_copied_at?: string;
}

/** A text clip as a plain capture stores it: not pinned, not secret, copied
 * once, in no collection, tagged "desktop", without metadata. */
export function textClipRecord({ id, user_id, content, content_hash, source_domain, created_at,
  last_copied_at = created_at }: TextClipFields): ClipRecord {
  return {
    id,
    user_id,
    content,
    content_hash,
    source_domain,
    is_pinned: false,
    is_secret: false,
    use_count: 1,
    clip_type: "text",
    collection_id: null,
    tags: ["desktop"],
    metadata: null,
    created_at,
    last_copied_at,
  };
}
