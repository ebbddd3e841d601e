// The picker's actions on clips: copying back to the clipboard in each form,
// pinning, deleting and pausing capture. They read the latest state through
// the context, so an action started before a change acts on the current list.

import { messageOf } from "../logic/errorMessage";
import { snipToHtml, snipToJsx, snipToTailwind } from "../logic/snips";
import { applyTransform } from "../logic/transforms";
import type { ClipRecord, DesktopSession } from "../sync/types";
import { forgetClipContent, setCapturePaused, writeClipboardImage, writeClipboardText } from "./bridge";
import { isLocalId } from "./capture";
import type { CloudActions } from "./cloud";
import type { DesktopConfig } from "./storage";
import type { Suppression } from "./suppression";

export type SnipFormat = "png" | "html" | "jsx" | "tailwind";

export interface ActionContext {
  config(): DesktopConfig;
  session(): DesktopSession | null;
  updateClips(change: (clips: ClipRecord[]) => ClipRecord[]): void;
  capturePaused(): boolean;
  setCapturePausedState(paused: boolean): void;
  showToast(text: string): void;
  /** Shows the copy button's check mark on the clip for a moment. */
  markCopied(clipId: string): void;
  /** The full picture of an image clip, which the list does not hold. */
  fullImage?(clip: ClipRecord): Promise<string | null>;
  /** Opens a secret clip through the vault. */
  openSecret(clip: ClipRecord): void;
  suppression: Suppression;
  cloud: CloudActions;
  /** Hides the window to the tray. */
  hideWindow(): void;
  /** Runs work later on a timer that the application cancels when it stops. */
  later(work: () => void, ms: number): void;
}

export const copiedMarkMs = 1_200;
export const hideAfterCopyMs = 90;
export const hideAfterTransformMs = 120;

function snipText(clip: ClipRecord, format: Exclude<SnipFormat, "png">): string {
  const metadata = clip.metadata ?? {};
  const text = format === "html" ? snipToHtml(metadata) : format === "jsx" ? snipToJsx(metadata) : snipToTailwind(metadata);
  return text || clip.content;
}

export function createClipActions(ctx: ActionContext) {
  // The full picture when one is kept, else the thumbnail.
  const imageToCopy = async (clip: ClipRecord): Promise<string | null> => {
    const metadata = clip.metadata ?? {};
    const full = metadata.imageBase64 || (ctx.fullImage ? await ctx.fullImage(clip) : null);
    return full || metadata.thumbnailBase64 || null;
  };

  const hideLater = (ms: number) => ctx.later(() => ctx.hideWindow(), ms);

  async function copyClip(clip: ClipRecord, keepOpen = false): Promise<void> {
    if (clip.is_secret) {
      ctx.openSecret(clip);
      return;
    }
    const metadata = clip.metadata ?? {};
    let picture: string | null = null;
    try {
      if (clip.clip_type === "component") {
        const png = metadata.thumbnailBase64 || metadata.imageBase64;
        if (png) {
          await writeClipboardImage(png);
          ctx.showToast("Copied UI Snip PNG — paste into ChatGPT, Gemini or Slack");
        } else {
          await writeClipboardText(snipText(clip, "html"));
          ctx.showToast("Copied UI Snip HTML+CSS");
        }
      } else if (clip.clip_type === "image" && (picture = await imageToCopy(clip))) {
        await writeClipboardImage(picture);
        ctx.showToast(keepOpen ? "Image copied to clipboard" : "Image copied — ready to paste");
      } else {
        await writeClipboardText(clip.content);
        ctx.showToast(keepOpen ? "Copied to system clipboard" : "Copied — ready to paste");
      }
    } catch (error) {
      ctx.showToast(messageOf(error) || "Could not write to clipboard");
      return;
    }
    ctx.markCopied(clip.id);
    if (!keepOpen && ctx.config().hideOnCopy) hideLater(hideAfterCopyMs);
  }

  async function copySnip(clip: ClipRecord, format: SnipFormat): Promise<void> {
    try {
      if (format === "png") {
        const png = clip.metadata?.thumbnailBase64 || clip.metadata?.imageBase64;
        if (!png) {
          ctx.showToast("No PNG snapshot saved — copying HTML+CSS instead");
          await writeClipboardText(snipText(clip, "html"));
          return;
        }
        await writeClipboardImage(png);
        ctx.markCopied(clip.id);
        ctx.showToast("Copied UI Snip PNG — paste directly into AI chat!");
        return;
      }
      await writeClipboardText(snipText(clip, format));
      ctx.markCopied(clip.id);
      ctx.showToast(`Copied UI Snip as ${format.toUpperCase()}`);
    } catch (error) {
      ctx.showToast(messageOf(error) || "Failed to copy UI Snip");
    }
  }

  async function copyTransformed(clip: ClipRecord, transformId: string, label: string): Promise<void> {
    let result;
    try {
      result = applyTransform(clip.content, transformId);
    } catch (error) {
      ctx.showToast(messageOf(error) || "Transform failed");
      return;
    }
    if (!result.ok) {
      ctx.showToast(result.error || "Transform failed");
      return;
    }
    try {
      await writeClipboardText(result.result);
    } catch {
      ctx.showToast("Failed to copy transformed text");
      return;
    }
    ctx.showToast(`Copied (${label})`);
    if (ctx.config().hideOnCopy) hideLater(hideAfterTransformMs);
  }

  async function togglePin(clip: ClipRecord): Promise<void> {
    const pinned = !clip.is_pinned;
    ctx.updateClips((clips) => clips.map((entry) => (entry.id === clip.id ? { ...entry, is_pinned: pinned } : entry)));
    const session = ctx.session();
    if (session && !isLocalId(clip.id)) {
      try {
        await ctx.cloud.setClipPinned(session, clip.id, pinned);
      } catch {
        return; // The server is out of reach; the local change stands and the next sync settles it.
      }
    }
    ctx.showToast(pinned ? "Pinned clip" : "Unpinned clip");
  }

  async function moveToTrash(clip: ClipRecord): Promise<void> {
    ctx.suppression.add(clip.id, clip.content_hash);
    ctx.updateClips((clips) => clips.filter((entry) => entry.id !== clip.id));
    // Content still on the clipboard stays out; a new copy of it comes back.
    if (clip.content_hash) void forgetClipContent(clip.content_hash).catch(() => {});
    const session = ctx.session();
    if (session && !isLocalId(clip.id)) {
      try {
        await ctx.cloud.deleteServerClip(session, clip.id);
      } catch {
        return;
      }
    }
    ctx.showToast("Moved clip to Trash");
  }

  async function toggleCapturePause(): Promise<void> {
    const paused = !ctx.capturePaused();
    ctx.setCapturePausedState(paused);
    try {
      await setCapturePaused(paused);
    } catch {
      return; // The new state stays shown; the shell reports its own state by event.
    }
    ctx.showToast(paused ? "System capture paused" : "System capture active");
  }

  return { copyClip, copySnip, copyTransformed, togglePin, moveToTrash, toggleCapturePause };
}

export type ClipActions = ReturnType<typeof createClipActions>;
