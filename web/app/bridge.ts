// The one module that talks to the native shell. The shell injects an IPC
// object into every document it serves; when it is absent the page runs as a
// preview in an ordinary browser and each wrapper elsewhere falls back.

export interface ShellEvent<T> {
  event: string;
  payload: T;
}

export type EventHandler<T> = (event: ShellEvent<T>) => void;

interface InjectedIpc {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  /** Sends a command whose answer the page does not wait for (see notify). */
  notify?(command: string, args: Record<string, unknown>): void;
  listen(event: string, handler: (event: ShellEvent<unknown>) => void): Promise<number>;
  unlisten(event: string, id: number): Promise<void>;
}

declare global {
  interface Window {
    __quillane_ipc?: InjectedIpc;
  }
}

function ipc(): InjectedIpc | undefined {
  return typeof window === "undefined" ? undefined : window.__quillane_ipc;
}

export function isNativeShell(): boolean {
  return ipc() !== undefined;
}

/** Calls a shell command; rejects with an Error whose message is the shell's error text. */
export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = ipc();
  if (!bridge) throw new Error(`Command ${command} needs the native shell`);
  return (await bridge.invoke(command, args)) as T;
}

/**
 * Sends a command whose answer the page does not wait for. One sent while the
 * page handles an event goes back with the shell's delivery of that event,
 * instead of as a message of its own; the shell runs the commands in the
 * order they were sent.
 */
export function notify(command: string, args: Record<string, unknown> = {}): void {
  const bridge = ipc();
  if (!bridge) return;
  if (bridge.notify) bridge.notify(command, args);
  else void bridge.invoke(command, args).catch(() => {});
}

/** Subscribes to a shell event; resolves to the operation that ends the subscription. */
export async function listen<T>(event: string, handler: EventHandler<T>): Promise<() => void> {
  const bridge = ipc();
  if (!bridge) return () => {};
  const id = await bridge.listen(event, handler as EventHandler<unknown>);
  let done = false;
  return () => {
    if (done) return;
    done = true;
    void bridge.unlisten(event, id).catch(() => {});
  };
}

/** Hands a URL to the desktop's default handler (http, https, mailto and tel only). */
export async function openUrl(url: string): Promise<void> {
  await invoke("framework/opener.open_url", { url });
}

// ---------------------------------------------------------------------------
// Typed wrappers, one per command or event. Outside the native shell each one
// falls back to what a browser preview can do.

export interface PlatformInfo {
  os: string;
  arch: string;
  sessionType: string;
  sourceTag: string;
  hotkeyLabel: string;
  isGnomeWayland: boolean;
}

/** The payload of "clipboard-changed". */
export interface ClipboardChangePayload {
  kind: "text" | "image";
  content: string;
  contentHash: string;
  imageBase64: string | null;
  width: number | null;
  height: number | null;
  sourceDomain: string | null;
  copiedAt: string;
}

export async function getPlatformInfo(): Promise<PlatformInfo> {
  if (isNativeShell()) return invoke<PlatformInfo>("get_platform_info");
  const platform = typeof navigator === "undefined" ? "" : navigator.platform ?? "";
  const mac = /mac/i.test(platform);
  return {
    os: mac ? "macos" : "linux",
    arch: "x86_64",
    sessionType: "browser-preview",
    sourceTag: "desktop:preview",
    hotkeyLabel: mac ? "⌘⇧V" : "Ctrl+Shift+V",
    isGnomeWayland: false,
  };
}

export async function writeClipboardText(text: string): Promise<void> {
  if (isNativeShell()) {
    await invoke("write_clipboard_text", { text });
    return;
  }
  await navigator.clipboard.writeText(text);
}

/**
 * Puts a revealed secret on the clipboard. The shell also offers the
 * password-manager hint with it where it can (X11), so clipboard managers that
 * honour the hint keep the secret out of their history.
 */
export async function writeClipboardSecret(text: string): Promise<void> {
  if (isNativeShell()) {
    await invoke("write_clipboard_secret", { text });
    return;
  }
  await navigator.clipboard.writeText(text);
}

/** Puts a PNG image, given as a data URL, on the clipboard. */
export async function writeClipboardImage(dataUrl: string): Promise<void> {
  if (isNativeShell()) {
    await invoke("write_clipboard_image", { dataUrl });
    return;
  }
  const Item = (globalThis as { ClipboardItem?: typeof ClipboardItem }).ClipboardItem;
  if (!Item || typeof navigator === "undefined" || !navigator.clipboard?.write) {
    throw new Error("Image clipboard writes need the native shell or a secure context");
  }
  const blob = await (await fetch(dataUrl)).blob();
  const type = blob.type || "image/png";
  await navigator.clipboard.write([new Item({ [type]: blob })]);
}

/** Tells the shell the page itself copied `text`, so no capture path takes it for a new copy. */
export async function recordPageCopy(text: string): Promise<void> {
  if (isNativeShell()) await invoke("record_page_copy", { text });
}

/** Tells the shell a clip was deleted, so a new copy of its content is captured again. */
export async function forgetClipContent(contentHash: string): Promise<void> {
  if (isNativeShell()) await invoke("forget_clip_content", { contentHash });
}

/** One entry of the shell's capture journal. */
export interface JournalEntry {
  seq: number;
  clip: unknown;
}

/**
 * Keeps a clip that a capture just added to the history in the shell's
 * capture journal, on disk at once: the webview commits local storage only
 * about half a second later, and a crash in between must not lose the clip.
 * `seq` numbers the page's captures; once the stored history settles a
 * number (see captureSeqKey), the shell drops the entry.
 */
export async function keepCapture(seq: number, clip: object): Promise<void> {
  notify("keep_capture", { seq, clip });
}

/** Drops the journal's lines of content the history no longer holds (a clip moved to the vault, cut or removed). */
export async function dropCapture(contentHash: string): Promise<void> {
  notify("drop_capture", { contentHash });
}

/** The captures the journal still holds, oldest first: at start, what the history may be missing. */
export async function takeCaptureJournal(): Promise<JournalEntry[]> {
  if (!isNativeShell()) return [];
  const entries = await invoke<unknown>("take_capture_journal");
  if (!Array.isArray(entries)) return [];
  return entries.filter(
    (entry): entry is JournalEntry =>
      Boolean(entry) && typeof entry === "object" && Number.isSafeInteger((entry as JournalEntry).seq),
  );
}

export async function setCapturePaused(paused: boolean): Promise<void> {
  if (isNativeShell()) await invoke("set_capture_paused", { paused });
}

export async function getCapturePaused(): Promise<boolean> {
  if (!isNativeShell()) return false;
  return Boolean(await invoke<boolean>("get_capture_paused"));
}

export async function hideWindow(): Promise<void> {
  if (isNativeShell()) await invoke("hide_window");
}

export async function showWindow(): Promise<void> {
  if (isNativeShell()) await invoke("show_window");
}

/** Opens a URL in the user's default browser. */
export async function openExternal(url: string): Promise<void> {
  if (isNativeShell()) {
    await openUrl(url);
    return;
  }
  window.open(url, "_blank", "noopener,noreferrer");
}

/** Opens the loopback listener of a browser sign-in; resolves to its port. */
export async function startOAuthListener(expectedState: string, allowedOrigin: string): Promise<number> {
  if (!isNativeShell()) throw new Error("Google Sign-In requires the Quillane Desktop app.");
  return invoke<number>("start_desktop_oauth_listener", { expectedState, allowedOrigin });
}

export function onClipboardChange(handler: (payload: ClipboardChangePayload) => void): Promise<() => void> {
  return listen<ClipboardChangePayload>("clipboard-changed", (event) => handler(event.payload));
}

export function onPickerShown(handler: () => void): Promise<() => void> {
  return listen<unknown>("picker-shown", () => handler());
}

export function onCapturePausedChange(handler: (paused: boolean) => void): Promise<() => void> {
  return listen<boolean>("capture-paused-changed", (event) => handler(Boolean(event.payload)));
}

export function onDashboardRequested(handler: () => void): Promise<() => void> {
  return listen<unknown>("open-dashboard-requested", () => handler());
}

export function onOAuthCallback(handler: (payload: Record<string, unknown>) => void): Promise<() => void> {
  return listen<Record<string, unknown>>("desktop-oauth-callback", (event) => handler(event.payload ?? {}));
}
