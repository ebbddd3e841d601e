// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { getCapturePaused, getPlatformInfo, openExternal, startOAuthListener, writeClipboardImage } from "./bridge";
import { FakeShell } from "./testing/fakeShell";

afterEach(() => vi.unstubAllGlobals());

describe("outside the native shell", () => {
  it("describes a browser preview and falls back for every command", async () => {
    vi.stubGlobal("navigator", { ...navigator, platform: "MacIntel" });
    expect(await getPlatformInfo()).toEqual({
      os: "macos",
      arch: "x86_64",
      sessionType: "browser-preview",
      sourceTag: "desktop:preview",
      hotkeyLabel: "⌘⇧V",
      isGnomeWayland: false,
    });
    expect(await getCapturePaused()).toBe(false);
    await expect(startOAuthListener("s", "https://quillane.app")).rejects.toThrow(
      "Google Sign-In requires the Quillane Desktop app.",
    );
    const opened: unknown[][] = [];
    vi.stubGlobal("open", (...args: unknown[]) => void opened.push(args));
    await openExternal("https://quillane.app/dashboard");
    expect(opened).toEqual([["https://quillane.app/dashboard", "_blank", "noopener,noreferrer"]]);
  });

  it("refuses an image write where the browser has no clipboard items", async () => {
    vi.stubGlobal("ClipboardItem", undefined);
    await expect(writeClipboardImage("data:image/png;base64,AAAA")).rejects.toThrow(
      "Image clipboard writes need the native shell or a secure context",
    );
  });
});

describe("inside the native shell", () => {
  it("passes the shell's error text through as the rejection", async () => {
    const shell = new FakeShell().install();
    shell.answers.write_clipboard_image = () => {
      throw new Error("Failed to copy image: not a PNG");
    };
    await expect(writeClipboardImage("data:image/png;base64,AAAA")).rejects.toThrow("Failed to copy image: not a PNG");
    expect(shell.commands("write_clipboard_image")[0].args).toEqual({ dataUrl: "data:image/png;base64,AAAA" });
    shell.uninstall();
  });
});
