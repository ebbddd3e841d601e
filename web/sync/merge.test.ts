// The merge rules of uploads, full syncs and realtime changes, and the order
// realtime merges leave the list in.

import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { mergeFullSync, mergeRealtimeChange, mergeUploadAnswer, secretMask } from "./merge";
import { sortClips } from "./sortClips";
import { batchItem, captureItem, isChromiumSource } from "./syncItems";
import { textClipRecord } from "./testing/clipRecord";
import type { ClipRecord } from "./types";

function clip(id: string, fields: Partial<ClipRecord> = {}): ClipRecord {
  return {
    ...textClipRecord({
      id,
      user_id: "u1",
      content: `content of ${id}`,
      content_hash: `hash-${id}`,
      source_domain: null,
      created_at: "2026-01-01T00:00:00.000Z",
    }),
    ...fields,
  };
}

const none = () => false;
const ids = (list: ClipRecord[] | null) => list?.map((c) => c.id);

describe("sortClips", () => {
  it("puts pinned first, newest first, keeps order on ties and unreadable times", () => {
    const list = [
      clip("old", { last_copied_at: "2026-01-01T00:00:00.000Z" }),
      clip("digits", { last_copied_at: String(Date.UTC(2026, 0, 3)) }),
      clip("pinned-old", { is_pinned: true, last_copied_at: "2025-01-01T00:00:00.000Z" }),
      clip("created-only", { last_copied_at: "", created_at: "2026-01-02T00:00:00.000Z" }),
      clip("bad-a", { last_copied_at: "not a time" }),
      clip("bad-b", { last_copied_at: "not a time" }),
    ];
    const sorted = ids(sortClips(list))!;
    expect(sorted[0]).toBe("pinned-old");
    expect(sorted.indexOf("digits")).toBeLessThan(sorted.indexOf("created-only"));
    expect(sorted.indexOf("created-only")).toBeLessThan(sorted.indexOf("old"));
    expect(sorted.indexOf("bad-a")).toBeLessThan(sorted.indexOf("bad-b"));
  });
});

describe("realtime merges", () => {
  const local = clip("local_1", { content_hash: "h1" });
  const server = clip("s2", { last_copied_at: "2026-01-05T00:00:00.000Z" });
  const list = [local, server];
  const row = (fields: Partial<ClipRecord>) => clip("s9", { last_copied_at: "2026-02-01T00:00:00.000Z", ...fields });

  it.each<[string, string, ClipRecord | null, string | null, (id: string, h?: string | null) => boolean, string[] | undefined]>([
    ["an INSERT of a new row goes first", "INSERT", row({}), null, none, ["s9", "s2", "local_1"]],
    ["an INSERT replaces the local entry of the same content", "INSERT", row({ content_hash: "h1" }), null, none, ["s9", "s2"]],
    ["an INSERT of a trashed row is ignored", "INSERT", row({ deleted_at: "2026-02-01T00:00:00Z" }), null, none, undefined],
    ["an INSERT of a suppressed row is ignored", "INSERT", row({}), null, (id) => id === "s9", undefined],
    ["an INSERT suppressed by content is ignored", "INSERT", row({ content_hash: "h1" }), null, (_id, h) => h === "h1", undefined],
    ["an UPDATE replaces by id and re-sorts", "UPDATE", clip("s2", { is_pinned: true }), null, none, ["s2", "local_1"]],
    ["an UPDATE does not match by content", "UPDATE", row({ content_hash: "h1" }), null, none, ["s9", "s2", "local_1"]],
    ["an UPDATE to the trash removes even a suppressed clip", "UPDATE", clip("s2", { deleted_at: "x" }), null, () => true, ["local_1"]],
    ["an UPDATE of a suppressed row is ignored", "UPDATE", clip("s2", { note: "n" }), null, (id) => id === "s2", undefined],
    ["a DELETE removes by the old row's id", "DELETE", null, "s2", none, ["local_1"]],
    ["a DELETE of an unknown id changes nothing", "DELETE", null, "zz", none, undefined],
  ])("%s", (_name, eventType, changed, oldId, suppressed, expected) => {
    expect(ids(mergeRealtimeChange(list, eventType, changed, oldId, suppressed))).toEqual(expected);
  });

  it("shows a secret row's label with the mask, never its ciphertext", () => {
    const secret = row({ is_secret: true, content: "v2:ciphertext", secret_label: "GitHub token" });
    for (const eventType of ["INSERT", "UPDATE"]) {
      const merged = mergeRealtimeChange(list, eventType, secret, null, none)!;
      const entry = merged.find((c) => c.id === "s9")!;
      expect(entry.content).toBe(secretMask);
      expect(entry.secret_label).toBe("GitHub token");
      expect(JSON.stringify(merged)).not.toContain("v2:ciphertext");
    }
  });

  it("keeps one entry when an INSERT matches two by id and by content", () => {
    const merged = mergeRealtimeChange([clip("s9"), clip("local_2", { content_hash: "hx" })], "INSERT",
      row({ content_hash: "hx" }), null, none);
    expect(ids(merged)).toEqual(["s9"]);
  });

  it("cuts to 250 after the re-sort, keeping pinned clips", () => {
    const many = Array.from({ length: 250 }, (_, n) =>
      clip(`s${n}`, { is_pinned: n === 249, last_copied_at: new Date(Date.UTC(2026, 0, 1) - n * 1000).toISOString() }));
    const merged = mergeRealtimeChange(many, "INSERT", row({ id: "new", content_hash: "new" }), null, none)!;
    expect(merged).toHaveLength(250);
    expect(merged[0].id).toBe("s249");
    expect(merged[1].id).toBe("new");
    expect(merged.some((c) => c.id === "s248")).toBe(false);
  });
});

describe("full sync and upload merges", () => {
  it("lists local-only clips first, then the server's clips in its order, dropping what it no longer has", () => {
    const shown = [
      clip("local_new", { content_hash: "n" }),
      clip("s-gone"),
      clip("local_uploaded", { content_hash: "u" }),
      clip("local_deleted", { content_hash: "d" }),
    ];
    const server = [clip("s-b", { content_hash: "u" }), clip("s-a"), clip("s-trashed-here")];
    const suppressed = (id: string, hash?: string | null) => id === "s-trashed-here" || hash === "d";
    const merged = mergeFullSync(shown, server, suppressed);
    expect(ids(merged.list)).toEqual(["local_new", "s-b", "s-a"]);
    expect(merged.serverCount).toBe(2);
  });

  it("counts the server's clips before the cut", () => {
    const server = Array.from({ length: 300 }, (_, n) => clip(`s${n}`));
    const merged = mergeFullSync([], server, none);
    expect(merged.list).toHaveLength(250);
    expect(merged.serverCount).toBe(300);
  });

  it("replaces uploaded local clips by content hash, the later answer winning, and drops suppressed ones", () => {
    const list = [clip("local_a", { content_hash: "a" }), clip("local_b", { content_hash: "b" }), clip("s1")];
    const answer = [clip("first", { content_hash: "a" }), clip("second", { content_hash: "a" })];
    expect(ids(mergeUploadAnswer(list, answer, (id) => id === "local_b"))).toEqual(["second", "s1"]);
  });
});

describe("upload items", () => {
  it.each([
    [{ clip_type: "image" as const }, "image"],
    [{ clip_type: "component" as const }, "text"],
    [{ clip_type: undefined }, "text"],
  ])("%j is sent as %s", (fields, type) => {
    expect(batchItem(clip("local_1", fields), "now").clip_type).toBe(type);
  });

  it("falls back from the last copy to the creation to now, and to the tag desktop", () => {
    expect(batchItem(clip("local_1", { last_copied_at: "", created_at: "" , tags: [] }), "NOW")).toMatchObject({
      copied_at: "NOW", tags: ["desktop"], source_domain: null, metadata: null, collection_id: null,
    });
    expect(captureItem(clip("local_1", { created_at: "C", tags: ["x"] }))).toMatchObject({ copied_at: "C", tags: ["desktop"] });
  });

  it.each([
    ["app:Google Chrome", true], ["APP:BRAVE", true], ["app:Arc", true], ["app:Firefox", false], [null, false],
  ])("isChromiumSource(%j) is %s", (tag, expected) => {
    expect(isChromiumSource(tag)).toBe(expected);
  });
});

describe("realtime merges over generated event sequences", () => {
  const eventArb = fc.record({
    eventType: fc.constantFrom("INSERT", "UPDATE", "DELETE"),
    id: fc.constantFrom("s1", "s2", "s3", "s4", "local_5"),
    hash: fc.constantFrom("h1", "h2", "h3", ""),
    pinned: fc.boolean(),
    secret: fc.boolean(),
    trashed: fc.boolean(),
    minute: fc.integer({ min: 0, max: 59 }),
  });

  it("keep ids unique, pinned clips first, and never show a secret row's content", () => {
    fc.assert(
      fc.property(fc.array(eventArb, { maxLength: 40 }), fc.array(fc.constantFrom<string>("h1", "h2"), { maxLength: 2 }), (events, suppressedHashes) => {
        let list: ClipRecord[] = [clip("local_a", { content_hash: "h1" }), clip("local_b", { content_hash: "h9" })];
        const suppressed = (_id: string, hash?: string | null) => Boolean(hash) && suppressedHashes.includes(hash!);
        for (const event of events) {
          const row = clip(event.id, {
            content_hash: event.hash,
            is_pinned: event.pinned,
            is_secret: event.secret,
            content: event.secret ? `v2:cipher-${event.id}` : `text ${event.id}`,
            deleted_at: event.trashed ? "2026-01-01T00:00:00Z" : null,
            last_copied_at: new Date(Date.UTC(2026, 0, 1, 0, event.minute)).toISOString(),
          });
          list = mergeRealtimeChange(list, event.eventType, event.eventType === "DELETE" ? null : row,
            event.eventType === "DELETE" ? event.id : null, suppressed) ?? list;
        }
        const listed = list.map((c) => c.id);
        expect(new Set(listed).size).toBe(listed.length);
        expect(JSON.stringify(list)).not.toContain("v2:cipher");
        const firstUnpinned = list.findIndex((c) => !c.is_pinned);
        if (firstUnpinned >= 0) expect(list.slice(firstUnpinned).every((c) => !c.is_pinned)).toBe(true);
      }),
      { numRuns: 300 },
    );
  });
});
