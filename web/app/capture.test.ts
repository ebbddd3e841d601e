import { describe, expect, it } from "vitest";
import { insertCapturedClip, isCodeText, isLinkText, screenCapture, secretFallbackLabel } from "./capture";
import { clip, textChange } from "./testing/fakeShell";
import type { ClipboardChangePayload } from "./bridge";

describe("isLinkText", () => {
  it.each([
    ["https://example.com/a?b=c", true],
    ["  HTTP://EXAMPLE.COM  ", true],
    ["https://", false],
    ["https://example.com/a b", false],
    ["see https://example.com", false],
    ["ftp://example.com", false],
    ["https://e.com/" + "a".repeat(2048 - 14 - 1), true],
    ["https://e.com/" + "a".repeat(2048 - 14), false],
  ])("%s → %s", (text, expected) => {
    expect(isLinkText(text)).toBe(expected);
  });
});

describe("isCodeText", () => {
  it.each([
    ["npm i", false],
    ["npm install preact", true],
    ["pnpm install preact", false],
    ["export API_URL=https://x", true],
    ["export apiUrl=https://x", false],
    ["SELECT * FROM clips", true],
    ["select * from clips", false],
    ["github hosts the repo", false],
    ["a short sentence.", false],
    ["first line\n  pnpm install preact", true],
    ["first line here\nsecond line;  ", true],
    ["items.map(x =>   {\nreturn x\n", true],
    ["  #!/bin/sh\necho hello there", true],
    ["Dear team,\nthe meeting moved to Tuesday.", false],
    ["\n\nnpm  \n", false],
  ])("%j → %s", (text, expected) => {
    expect(isCodeText(text)).toBe(expected);
  });
});

describe("secretFallbackLabel", () => {
  it.each([
    ["sk_live_abc", undefined, "Stripe Live Key", "api_key"],
    ["RK_TEST_abc", undefined, "Stripe Test Secret Key", "api_key"],
    ["whsec_abc", undefined, "Stripe Webhook Secret", "token"],
    ["sk-ant-api03-xyz", undefined, "Anthropic API Key", "api_key"],
    ["sk-proj-" + "a".repeat(20), undefined, "OpenAI API Key", "api_key"],
    ["SK-" + "a".repeat(20), "api_token", "API Key", "api_key"],
    ["sk-short", undefined, "Sensitive Secret", "note"],
    ["github_pat_abc", undefined, "GitHub Token", "api_key"],
    ["ghr_abc", "api_token", "API Key", "api_key"],
    ["AKIA" + "A".repeat(16), undefined, "AWS Access Key", "api_key"],
    ["ASIA" + "A".repeat(16), undefined, "Sensitive Secret", "note"],
    ["akia" + "a".repeat(16), undefined, "Sensitive Secret", "note"],
    ["xoxb-123", undefined, "Slack Token", "api_key"],
    ["-----BEGIN", "private_key", "Private Key", "ssh_key"],
    ["eyJ...", "jwt", "JWT Token", "token"],
  ])("%s (%s) → %s", (text, reason, label, kind) => {
    expect(secretFallbackLabel(`  ${text}  `, reason)).toEqual({ label, kind });
  });
});

describe("screenCapture", () => {
  const context = { autoDetectApiKeys: true, activeCollectionId: null, userId: null };
  const privateKey = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ\n-----END OPENSSH PRIVATE KEY-----";

  it("holds back a private key even with API-key detection off, but keeps a token as a clip", () => {
    const off = { ...context, autoDetectApiKeys: false };
    const key = screenCapture(textChange(`\n${privateKey}\n`, "h1") as ClipboardChangePayload, off);
    expect(key.kind).toBe("secret");
    if (key.kind === "secret") {
      expect(key.pending.plaintext).toBe(privateKey);
      expect(key.pending.kind).toBe("ssh_key");
      expect(key.pending.sourceDomain).toBe("app:Terminal");
    }
    const token = screenCapture(textChange("AKIAABCDEFGHIJKLMNOP", "h2") as ClipboardChangePayload, off);
    expect(token.kind).toBe("clip");
    const on = screenCapture(textChange("AKIAABCDEFGHIJKLMNOP", "h2") as ClipboardChangePayload, context);
    expect(on.kind).toBe("secret");
  });

  it("builds an image clip with its picture data", () => {
    const payload: ClipboardChangePayload = {
      kind: "image",
      content: "Clipboard Image (4000x3000)",
      contentHash: "img",
      imageBase64: "data:image/png;base64,AAAA",
      width: 4000,
      height: 3000,
      sourceDomain: null,
      copiedAt: "",
    };
    const outcome = screenCapture(payload, { ...context, activeCollectionId: "col", userId: "user-1" });
    expect(outcome.kind).toBe("clip");
    if (outcome.kind !== "clip") return;
    expect(outcome.clip).toMatchObject({
      user_id: "user-1",
      clip_type: "image",
      collection_id: "col",
      source_domain: null,
      metadata: { imageBase64: "data:image/png;base64,AAAA", width: 4000, height: 3000, mimeType: "image/png" },
    });
    expect(outcome.clip.created_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    const bare = screenCapture({ ...payload, imageBase64: null }, context);
    expect(bare.kind === "clip" && bare.clip.metadata).toBeNull();
  });

  it("keeps 250 clips after a capture", () => {
    const list = Array.from({ length: 250 }, () => clip());
    const fresh = clip({ content_hash: "new" });
    const next = insertCapturedClip(list, fresh);
    expect(next).toHaveLength(250);
    expect(next[0]).toBe(fresh);
    expect(next[249]).toBe(list[248]);
  });

  it("cuts the oldest unpinned clip, never a pinned one", () => {
    const list = Array.from({ length: 250 }, () => clip());
    list[249] = { ...list[249], is_pinned: true };
    const next = insertCapturedClip(list, clip({ content_hash: "new" }));
    expect(next).toHaveLength(250);
    expect(next[249]).toBe(list[249]);
    expect(next).not.toContain(list[248]);
  });
});
