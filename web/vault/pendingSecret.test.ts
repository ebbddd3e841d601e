import { describe, expect, it } from "vitest";
import type { ClipRecord } from "../sync/types";
import { pendingSecretForClip } from "./pendingSecret";

function clip(fields: Partial<ClipRecord>): ClipRecord {
  return {
    id: "clip-1",
    user_id: "u",
    content: "just words",
    content_hash: "h",
    source_domain: null,
    is_pinned: false,
    is_secret: false,
    use_count: 1,
    collection_id: null,
    tags: [],
    metadata: null,
    created_at: "2026-01-01T00:00:00.000Z",
    last_copied_at: "2026-01-01T00:00:00.000Z",
    ...fields,
  };
}

describe("moving a clip into the vault", () => {
  it.each<[string, Partial<ClipRecord>, { label: string; kind: string } | null]>([
    ["a detected key keeps the detector's label and kind", { content: "sk_live_4eC39HqLyjWDarjtT1zdp7dc" }, { label: "Stripe Live Key", kind: "api_key" }],
    ["an unflagged link is a private link token", { content: "https://example.test/x", clip_type: "link" }, { label: "Private Link", kind: "token" }],
    ["an unflagged link with a source is named after it", { content: "https://example.test/x", clip_type: "link", source_domain: "app:Firefox" }, { label: "app:Firefox Secret", kind: "token" }],
    ["code becomes env", { content: "const a = 1;", clip_type: "code" }, { label: "Encrypted Code", kind: "env" }],
    ["absent type counts as text", { content: "dear diary" }, { label: "Encrypted Note", kind: "note" }],
    ["an image is never moved", { clip_type: "image" }, null],
    ["a UI snip is never moved", { clip_type: "component" }, null],
    ["a secret is not moved twice", { is_secret: true }, null],
  ])("%s", (_name, fields, expected) => {
    const pending = pendingSecretForClip(clip(fields));
    if (expected === null) return expect(pending).toBeNull();
    expect(pending).toMatchObject(expected);
  });

  it("keeps the content exactly as stored, untrimmed, and remembers the clip", () => {
    const pending = pendingSecretForClip(clip({ id: "local_1_abcde", content: "  spaced note \n", source_domain: "app:Terminal" }));
    expect(pending).toEqual({
      plaintext: "  spaced note \n",
      label: "app:Terminal Secret",
      kind: "note",
      sourceDomain: "app:Terminal",
      existingClipId: "local_1_abcde",
    });
  });
});
