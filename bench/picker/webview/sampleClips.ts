import { textClipRecord } from "../../../web/sync/testing/clipRecord";
import type { ClipRecord } from "../../../web/sync/types";

const pixel = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

const kinds: Array<Partial<ClipRecord>> = [
  { content: "def resize(image, width):\n    ratio = width / image.width\n    return image", clip_type: "code", source_domain: "app:VS Code" },
  { content: "https://developer.mozilla.org/en-US/docs/Web/API/Clipboard_API", clip_type: "link", source_domain: "app:Firefox" },
  { content: "#2563EB", source_domain: "app:Figma" },
  { content: "ciphertext", is_secret: true, is_pinned: true, secret_label: "Stripe Live Key", encryption_version: "v2" },
  { content: "<div> Pricing card", clip_type: "component", metadata: { componentHtml: "<div>Pro</div>", thumbnailBase64: pixel } },
  { content: '{"name": "quillane", "version": "1.0.1"}', source_domain: "app:Terminal" },
  { content: "docker compose up -d --build", clip_type: "code", source_domain: "app:Terminal" },
  { content: "Clipboard Image (1920x1080)", clip_type: "image", metadata: { imageBase64: pixel, width: 1920, height: 1080 } },
  { content: "Standup moved to 10:30 — bring the Q3 roadmap notes.", is_pinned: true, source_domain: "app:Slack" },
  { content: "1767225600", source_domain: "app:Terminal" },
  { content: "SELECT id, email FROM users WHERE created_at > now();", clip_type: "code", source_domain: "app:JetBrains IDE" },
];

export function sampleClips(count: number): ClipRecord[] {
  const now = Date.now();
  return Array.from({ length: count }, (_, i) => {
    const kind = kinds[i % kinds.length];
    const content = kind.clip_type === "image" ? kind.content! : `${kind.content} ${i}`;
    const plain = textClipRecord({
      id: `local_${now - i}_${String(i).padStart(5, "0")}`,
      user_id: "local",
      content,
      content_hash: i.toString(16).padStart(64, "0"),
      source_domain: null,
      created_at: String(now - i * 60_000),
    });
    return { ...plain, ...kind, content };
  });
}
