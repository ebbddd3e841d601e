// The subscriber of "clipboard-changed": a detected secret is held back and
// offered to the vault; anything else becomes the newest clip of the history.

import type { ClipRecord, DesktopSession } from "../sync/types";
import type { ClipboardChangePayload } from "./bridge";
import { insertCapturedClip, screenCapture } from "./capture";
import type { PendingSecret } from "./capture";
import type { DesktopConfig } from "./storage";

export interface CaptureIntakeContext {
  config(): DesktopConfig;
  session(): DesktopSession | null;
  updateClips(change: (clips: ClipRecord[]) => ClipRecord[]): void;
  /** Keeps the new clip on disk at once (the capture journal). */
  keepCapture?(clip: ClipRecord): void;
  /** Makes the secret the pending one (replacing any) and restarts its expiry. */
  holdPendingSecret(pending: PendingSecret): void;
  showPicker(): void;
  showToast(text: string): void;
  uploadNewCapture(clip: ClipRecord): Promise<void>;
}

export function createCaptureIntake(ctx: CaptureIntakeContext) {
  function handleClipboardChange(payload: ClipboardChangePayload): void {
    const config = ctx.config();
    const session = ctx.session();
    const outcome = screenCapture(payload, {
      autoDetectApiKeys: config.autoDetectApiKeys,
      activeCollectionId: config.activeCollectionId,
      userId: session?.user?.id || null,
    });
    if (outcome.kind === "ignored") return;
    if (outcome.kind === "secret") {
      // Nothing of a secret is stored or uploaded; it waits for the vault.
      ctx.holdPendingSecret(outcome.pending);
      ctx.showPicker();
      ctx.showToast(`Blocked ${outcome.pending.label} from plaintext sync — click Save to Secret Vault`);
      return;
    }
    ctx.updateClips((clips) => insertCapturedClip(clips, outcome.clip));
    ctx.keepCapture?.(outcome.clip);
    if (session) void ctx.uploadNewCapture(outcome.clip).catch(() => {});
  }

  return { handleClipboardChange };
}
