// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipRecord } from "../sync/types";
import { App } from "./App";
import { unreadableText } from "./ClipCard";
import { keyNames } from "./keyboard";
import { createAppStore } from "./store/appStore";
import { captureSeqKey, localClipsKey, sessionKey } from "./storage";
import type { CloudActions } from "./cloud";
import { clip, FakeShell, textChange } from "./testing/fakeShell";
import { seedHistory, storedHistory } from "./testing/storedHistory";

let shell: FakeShell;

function store(clips: ClipRecord[]) {
  seedHistory(clips);
}

function storedClips(): ClipRecord[] {
  return storedHistory();
}

async function renderApp() {
  const view = render(<App />);
  await waitFor(() => expect(shell.isListening("open-dashboard-requested")).toBe(true));
  return view;
}

function cards() {
  return Array.from(document.querySelectorAll<HTMLElement>(".clip-card"));
}

function selectedText() {
  return document.querySelector(".clip-card.selected .clip-content")?.textContent ?? null;
}

function key(key: string, init: Partial<KeyboardEventInit> = {}) {
  fireEvent.keyDown(window, { key, ...init });
}

function activeFilter() {
  return document.querySelector(".tab-btn.active")?.textContent?.replace(/\d+$/, "") ?? null;
}

beforeEach(() => {
  localStorage.clear();
  shell = new FakeShell().install();
});

afterEach(() => {
  cleanup();
  shell.uninstall();
});

describe("keyboard", () => {
  it("moves the selection within the list and copies the selected clip", async () => {
    store([clip({ content: "first" }), clip({ content: "second" }), clip({ content: "third" })]);
    await renderApp();
    expect(selectedText()).toBe("first");
    key("ArrowDown");
    key("j", { ctrlKey: true });
    expect(selectedText()).toBe("third");
    key("ArrowDown");
    expect(selectedText()).toBe("third");
    key("K", { ctrlKey: true });
    key("ArrowUp");
    key("ArrowUp");
    expect(selectedText()).toBe("first");
    key("ArrowDown");
    key("Enter");
    await waitFor(() => expect(shell.commands("write_clipboard_text")).toHaveLength(1));
    expect(shell.commands("write_clipboard_text")[0].args).toEqual({ text: "second" });
    await screen.findByText("Copied — ready to paste");
    await waitFor(() => expect(shell.commands("hide_window")).toHaveLength(1));
  });

  it("keeps the window open on Shift+Enter even with hide-on-copy on", async () => {
    store([clip({ content: "keep me open" })]);
    await renderApp();
    key("Enter", { shiftKey: true });
    await screen.findByText("Copied to system clipboard");
    await new Promise((resolve) => setTimeout(resolve, 150));
    expect(shell.commands("hide_window")).toHaveLength(0);
    expect(document.querySelector(".clip-card .glyph-check.glyph-tone-success")).not.toBeNull();
  });

  it("selects a card when the pointer moves over it, not when the list or the window moves under a resting pointer", async () => {
    store([clip({ content: "a" }), clip({ content: "b" }), clip({ content: "c" }), clip({ content: "d" })]);
    await renderApp();
    const at = (screenX: number, screenY: number, clientX: number, clientY: number) => ({ screenX, screenY, clientX, clientY });
    const moves: Array<[number, ReturnType<typeof at>, string]> = [
      [2, at(350, 300, 50, 50), "a"], // the first report only tells where the pointer is
      [2, at(350, 300, 50, 50), "a"], // the same place again
      [1, at(350, 300, 50, 20), "a"], // the list scrolled under the resting pointer
      [3, at(50, 20, 50, 20), "a"], // the engine's report after a layout: the window position for both
      [3, at(352, 301, 52, 21), "d"], // a real move
      [1, at(420, 310, 52, 21), "d"], // the window dragged with the pointer: the same place in it
      [1, at(421, 312, 53, 23), "b"],
    ];
    for (const [index, position, selected] of moves) {
      fireEvent.mouseMove(cards()[index], position);
      expect(selectedText()).toBe(selected);
    }
    // Hidden and shown again, wherever: the pointer starts again from where it rests.
    const hidden = vi.spyOn(document, "hidden", "get").mockReturnValue(true);
    fireEvent(document, new Event("visibilitychange"));
    hidden.mockRestore();
    fireEvent.mouseMove(cards()[3], at(100, 100, 100, 100));
    expect(selectedText()).toBe("b");
    fireEvent.mouseMove(cards()[3], at(600, 500, 300, 280));
    expect(selectedText()).toBe("d");
  });

  it("sends typing to the search when the focus is elsewhere", async () => {
    await renderApp();
    const tab = screen.getByRole("tab", { name: /Links/ });
    tab.focus();
    fireEvent.keyDown(tab, { key: "g" });
    expect(document.activeElement?.classList.contains("search-input")).toBe(true);
  });

  it("does nothing on Enter with an empty list, and Escape clears the search before hiding", async () => {
    await renderApp();
    key("ArrowDown");
    key("Enter");
    const input = screen.getByPlaceholderText(/Search clips/) as HTMLInputElement;
    fireEvent.input(input, { target: { value: "zzz" } });
    expect(screen.getByText("No matching clips")).toBeTruthy();
    key("Escape");
    expect(input.value).toBe("");
    expect(shell.commands("hide_window")).toHaveLength(0);
    key("Escape");
    await waitFor(() => expect(shell.commands("hide_window")).toHaveLength(1));
    expect(shell.commands("write_clipboard_text")).toHaveLength(0);
  });

  it("cycles the filters with Tab, and back with Shift+Tab", async () => {
    await renderApp();
    const seen = [activeFilter()];
    for (let i = 0; i < 7; i++) {
      key("Tab");
      seen.push(activeFilter());
    }
    expect(seen).toEqual(["All", "Pinned", "UI Snips", "Code", "Images", "Links", "Secret Vault", "All"]);
    key("Tab", { shiftKey: true });
    expect(activeFilter()).toBe("Secret Vault");
    key("Tab", { shiftKey: true });
    expect(activeFilter()).toBe("Links");
    key("Tab", { ctrlKey: true });
    expect(activeFilter()).toBe("Links");
  });

  it("moves by pages and to the ends, deletes and pins the selected clip from the keyboard", async () => {
    store(Array.from({ length: 12 }, (_, i) => clip({ content: `entry ${i}`, content_hash: `h${i}` })));
    await renderApp();
    key("PageDown");
    expect(selectedText()).toBe("entry 5");
    key("End", { ctrlKey: true });
    expect(selectedText()).toBe("entry 11");
    key("PageDown");
    expect(selectedText()).toBe("entry 11");
    key("PageUp");
    expect(selectedText()).toBe("entry 6");
    key("Home", { ctrlKey: true });
    expect(selectedText()).toBe("entry 0");
    key("p", { ctrlKey: true });
    await screen.findByText("Pinned clip");
    expect(storedClips()[0].is_pinned).toBe(true);
    key("ArrowDown");
    key("Delete");
    await screen.findByText("Moved clip to Trash");
    expect(storedClips().map((c) => c.content)).not.toContain("entry 1");
    expect(selectedText()).toBe("entry 2");
    // With text in the search, Delete edits the search and removes nothing.
    const input = screen.getByPlaceholderText(/Search clips/) as HTMLInputElement;
    fireEvent.input(input, { target: { value: "entry" } });
    key("Delete");
    expect(storedClips()).toHaveLength(11);
  });

  it("brings the selected card into view each time the picker is shown", async () => {
    store([clip({ content: "a" }), clip({ content: "b" })]);
    await renderApp();
    const scrolled: string[] = [];
    const original = HTMLElement.prototype.scrollIntoView;
    HTMLElement.prototype.scrollIntoView = function (this: HTMLElement) {
      scrolled.push(this.querySelector(".clip-content")?.textContent ?? "");
    };
    try {
      shell.emit("picker-shown", null);
      await waitFor(() => expect(scrolled).toContain("a"));
      scrolled.length = 0;
      shell.emit("picker-shown", null);
      await waitFor(() => expect(scrolled).toEqual(["a"]));

      // Hidden to the tray: captures are kept but nothing renders or
      // scrolls; the next show renders them and brings the selected card,
      // the newest, into view.
      scrolled.length = 0;
      Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
      // A hidden page runs no frame callbacks.
      const frames = vi.spyOn(window, "requestAnimationFrame").mockImplementation(() => 0);
      shell.emit("clipboard-changed", textChange("captured while hidden", "h-hidden-1"));
      shell.emit("clipboard-changed", textChange("captured while hidden too", "h-hidden-2"));
      await waitFor(() => expect(storedClips()).toHaveLength(4));
      await new Promise((resolve) => setTimeout(resolve, 30));
      frames.mockRestore();
      expect(cards()).toHaveLength(2);
      expect(scrolled).toEqual([]);
      delete (document as { hidden?: boolean }).hidden;
      shell.emit("picker-shown", null);
      await waitFor(() => expect(scrolled).toEqual(["captured while hidden too"]));
      expect(cards()).toHaveLength(4);
    } finally {
      delete (document as { hidden?: boolean }).hidden;
      HTMLElement.prototype.scrollIntoView = original;
    }
  });
});

describe("filters, counts and search", () => {
  const collectionId = "col-1";
  beforeEach(() => {
    store([
      clip({ content: "plain note", is_pinned: true }),
      clip({ content: "<div> Pricing card", clip_type: "component" }),
      clip({ content: "const answer = 42;\nexport default answer;", clip_type: "code", collection_id: collectionId }),
      clip({ content: "https://example.com/docs", clip_type: "link", tags: ["reading"] }),
      clip({ content: "ciphertext", is_secret: true, is_pinned: true, secret_label: "Stripe Live Key" }),
    ]);
  });

  it("counts pinned, snips and secrets over the whole list", async () => {
    await renderApp();
    const count = (label: string) =>
      within(screen.getByRole("tab", { name: new RegExp(label) })).queryByText(/^\d+$/)?.textContent ?? null;
    expect(count("Pinned")).toBe("2");
    expect(count("UI Snips")).toBe("1");
    expect(count("Secret Vault")).toBe("1");
    expect(count("Code")).toBeNull();
    expect(cards()).toHaveLength(5);
    fireEvent.click(screen.getByRole("tab", { name: /Code/ }));
    expect(cards().map((c) => c.querySelector(".clip-content")?.textContent)).toEqual([
      "const answer = 42; export default answer;",
    ]);
    expect(screen.getByRole("tab", { name: /Code/ }).getAttribute("aria-selected")).toBe("true");
  });

  it("shows a secret masked with its label, and the vault prompt instead of a copy", async () => {
    await renderApp();
    expect(screen.getByText("Stripe Live Key · ••••••••••••")).toBeTruthy();
    expect(document.body.textContent).not.toContain("ciphertext");
    fireEvent.click(screen.getByRole("tab", { name: /Secret Vault/ }));
    expect(screen.getByText(/Click any secret to unlock locally/)).toBeTruthy();
    key("Enter");
    await screen.findByText("Sign in to unlock Secret Vault items");
    expect(shell.commands("write_clipboard_text")).toHaveLength(0);
    expect(screen.getByText("Account & Desktop Sync")).toBeTruthy();
  });

  it("searches content, tags and labels and resets the selection", async () => {
    await renderApp();
    key("ArrowDown");
    key("ArrowDown");
    const input = screen.getByPlaceholderText(/Search clips/);
    fireEvent.input(input, { target: { value: "  #READING " } });
    expect(cards()).toHaveLength(1);
    expect(selectedText()).toBe("https://example.com/docs");
    fireEvent.input(input, { target: { value: "stripe" } });
    expect(cards()).toHaveLength(1);
    fireEvent.input(input, { target: { value: "terminal" } });
    expect(cards()).toHaveLength(5);
  });
});

describe("a long history", () => {
  it("renders the first cards at once and the whole list shortly after", async () => {
    store(Array.from({ length: 120 }, (_, i) => clip({ content: `entry ${i}` })));
    await renderApp();
    expect(cards().length).toBeLessThan(120);
    await waitFor(() => expect(cards()).toHaveLength(120), { timeout: 15_000 });
    const input = screen.getByPlaceholderText(/Search clips/);
    fireEvent.input(input, { target: { value: "entry 1" } });
    expect(cards().map((c) => c.textContent).every((t) => t?.includes("entry 1"))).toBe(true);
    fireEvent.input(input, { target: { value: "" } });
    for (let i = 0; i < 60; i++) key("ArrowDown");
    expect(selectedText()).toBe("entry 60");
    // The cards from the top to a few past the selection are shown; the rest may wait.
    const shownCards = () => cards().filter((c) => !c.classList.contains("waiting")).length;
    expect(shownCards()).toBeGreaterThanOrEqual(61);
    expect(cards().slice(0, shownCards()).every((c) => !c.classList.contains("waiting"))).toBe(true);
    // The shown cards have their contents, and a waiting card that never was shown has none.
    const built = () => cards().filter((c) => c.querySelector(".clip-content")).length;
    expect(built()).toBe(shownCards());
    fireEvent.input(input, { target: { value: "entry" } });
    await waitFor(() => expect(cards()).toHaveLength(120), { timeout: 15_000 });
    expect(shownCards()).toBeLessThan(61);
    expect(built()).toBe(shownCards());
    fireEvent.input(input, { target: { value: "" } });
    key("End", { ctrlKey: true });
    expect(selectedText()).toBe("entry 119");
    await waitFor(() => expect(shownCards()).toBe(120));
    expect(built()).toBe(120);
    await waitFor(() => expect(cards()).toHaveLength(120), { timeout: 15_000 });
    // A change of the list itself keeps every card in place.
    fireEvent.click(within(cards()[100]).getByRole("button", { name: "Pin clip" }));
    expect(cards()).toHaveLength(120);
    shell.emit("clipboard-changed", textChange("a new capture", "h-new"));
    await waitFor(() => expect(cards()[0].textContent).toContain("a new capture"));
    await waitFor(() => expect(cards()).toHaveLength(121));
  }, 30_000);
});

describe("card updates", () => {
  /** The cards whose own element or contents changed while `act` ran (cards added or removed not counted). */
  async function changedCards(act: () => void | Promise<void>): Promise<Set<Element>> {
    const list = document.querySelector(".clip-list")!;
    const changed = new Set<Element>();
    const observer = new MutationObserver((records) => {
      for (const record of records) {
        const node = record.target instanceof Element ? record.target : record.target.parentElement;
        const card = node?.closest(".clip-card");
        if (card && !(record.type === "childList" && record.target === list)) changed.add(card);
      }
    });
    observer.observe(list, { subtree: true, childList: true, attributes: true, characterData: true });
    await act();
    await new Promise((resolve) => setTimeout(resolve, 0));
    observer.takeRecords();
    observer.disconnect();
    return changed;
  }

  it("changes only the cards whose clip or selection changed", async () => {
    store(Array.from({ length: 8 }, (_, i) => clip({ content: `entry ${i}`, content_hash: `h-${i}` })));
    await renderApp();
    const before = cards();
    // The selection moves: the card it leaves and the card it reaches.
    expect(await changedCards(() => key("ArrowDown"))).toEqual(new Set([before[0], before[1]]));
    // A capture adds one card in front and leaves the others alone, the selection staying on its clip.
    const captured = await changedCards(async () => {
      shell.emit("clipboard-changed", textChange("a new capture", "h-new"));
      await waitFor(() => expect(cards()).toHaveLength(9));
    });
    expect(captured.size).toBe(0);
    expect(cards().slice(1)).toEqual(before);
    expect(selectedText()).toBe("entry 1");
    // A pin changes that one card.
    const pinned = await changedCards(() => {
      fireEvent.click(within(before[5]).getByRole("button", { name: "Pin clip" }));
    });
    expect(pinned).toEqual(new Set([before[5]]));
    expect(within(before[5]).getByText("Pinned")).toBeTruthy();
  });
});

describe("capture intake", () => {
  it("puts a new capture first, replacing an entry with the same content hash", async () => {
    store([clip({ content: "old pinned", content_hash: "h-same", is_pinned: true }), clip({ content: "other" })]);
    await renderApp();
    shell.emit("clipboard-changed", textChange("  https://example.org/a  ", "h-link"));
    shell.emit("clipboard-changed", textChange("old pinned", "h-same", "app:Firefox"));
    await waitFor(() => expect(cards()).toHaveLength(3));
    const saved = storedClips();
    expect(saved.map((c) => c.content)).toEqual(["old pinned", "  https://example.org/a  ", "other"]);
    expect(saved[0]).toMatchObject({ is_pinned: false, clip_type: "text", source_domain: "app:Firefox", tags: ["desktop"] });
    expect(saved[0].id).toMatch(/^local_\d+_[0-9a-z]{5}$/);
    expect(saved[1]).toMatchObject({
      clip_type: "link",
      metadata: { href: "https://example.org/a", sourceUrl: "https://example.org/a" },
    });
    expect(screen.getByText("Firefox")).toBeTruthy();
  });

  it("holds a secret back: detection bar, window shown, nothing stored", async () => {
    await renderApp();
    shell.emit("clipboard-changed", textChange("AKIAABCDEFGHIJKLMNOP", "h-secret"));
    await screen.findByText(/from plaintext sync — click Save to Secret Vault/);
    expect(screen.getByRole("alert").textContent).toContain("(blocked from plaintext)");
    expect(shell.commands("show_window")).toHaveLength(1);
    expect(storedClips()).toEqual([]);
    expect(shell.commands("keep_capture")).toEqual([]);
    expect(document.body.textContent).not.toContain("AKIAABCDEFGHIJKLMNOP");
    fireEvent.click(screen.getByRole("button", { name: "Save to Secret Vault" }));
    await screen.findByText("Sign in first to save encrypted secrets to Secret Vault");
    fireEvent.click(screen.getByRole("button", { name: "Back to Clips" }));
    fireEvent.click(screen.getByRole("button", { name: "Dismiss detected secret" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("keeps each new clip in the capture journal as it is stored, and puts back at start what the history missed", async () => {
    await renderApp();
    shell.emit("clipboard-changed", textChange("kept at once", "h-kept"));
    await waitFor(() => expect(shell.commands("keep_capture")).toHaveLength(1));
    const kept = shell.commands("keep_capture")[0].args;
    expect(kept.clip).toEqual(storedClips()[0]);
    // The clip's own record keeps it; the number that settles its capture is stored later.
    expect(localStorage.getItem(captureSeqKey)).toBeNull();
    cleanup();

    // The last run ended before local storage had the journal's two newest
    // captures; the stored number covers the first entry (since deleted).
    const seq = Number(kept.seq);
    localStorage.setItem(captureSeqKey, String(seq));
    const lost = [clip({ content: "lost first", content_hash: "h-l1" }), clip({ content: "lost second", content_hash: "h-l2" })];
    shell.answers.take_capture_journal = () => [
      { seq, clip: clip({ content: "deleted since", content_hash: "h-gone" }) },
      { seq: seq + 1, clip: lost[0] },
      { seq: seq + 2, clip: lost[1] },
      { seq: seq + 3, clip: { content: "torn" } },
      { clip: clip({ content: "no number" }) },
    ];
    await renderApp();
    await waitFor(() => expect(storedClips().map((c) => c.content)).toEqual(["lost second", "lost first", "kept at once"]));
    expect(cards()).toHaveLength(3);
    expect(localStorage.getItem(captureSeqKey)).toBe(String(seq + 3));
    // The next capture takes a number past every one of the last run.
    shell.emit("clipboard-changed", textChange("after the restart", "h-after"));
    await waitFor(() => expect(shell.commands("keep_capture")).toHaveLength(2));
    expect(Number(shell.commands("keep_capture")[1].args.seq)).toBeGreaterThan(seq + 3);
  });

  // The web process went away after the handler ran: the capture may have
  // reached local storage, the capture journal, both or neither, and the
  // shell delivers it again to the reloaded page, where it is one card.
  it.each([
    { storage: true, journal: true },
    { storage: true, journal: false },
    { storage: false, journal: true },
    { storage: false, journal: false },
  ])("takes a capture delivered again after a crash as one card (stored: $storage, in the journal: $journal)", async (kept) => {
    const older = clip({ content: "copied earlier", content_hash: "h-earlier" });
    store([older]);
    await renderApp();
    const change = textChange("copied before the crash", "h-crash");
    shell.emit("clipboard-changed", change);
    await waitFor(() => expect(shell.commands("keep_capture")).toHaveLength(1));
    const journal = shell.commands("keep_capture")[0].args;
    cleanup();

    if (!kept.storage) {
      localStorage.clear();
      store([older]);
    }
    shell.answers.take_capture_journal = () => (kept.journal ? [journal] : []);
    await renderApp();
    shell.emit("clipboard-changed", change);
    await waitFor(() => expect(shell.commands("keep_capture")).toHaveLength(2));
    await waitFor(() => expect(storedClips().map((c) => c.content)).toEqual(["copied before the crash", "copied earlier"]));
    expect(cards()).toHaveLength(2);
  });

  it("ignores white-space-only text", async () => {
    await renderApp();
    shell.emit("clipboard-changed", textChange(" \n\t ", "h-blank"));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(storedClips()).toEqual([]);
  });
});

describe("while the window is hidden", () => {
  // The page as the webview has it while the window is in the tray: hidden,
  // and running no frame callbacks until it is shown again.
  let hidden = false;
  let heldFrames: FrameRequestCallback[] = [];
  const setHidden = (value: boolean, { announce = true, frames = true } = {}) => {
    hidden = value;
    if (!value && frames) for (const callback of heldFrames.splice(0)) callback(performance.now());
    if (announce) fireEvent(document, new Event("visibilitychange"));
  };
  beforeEach(() => {
    hidden = false;
    heldFrames = [];
    Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
    const frame = window.requestAnimationFrame.bind(window);
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => {
      if (!hidden) return frame(callback);
      heldFrames.push(callback);
      return 0;
    });
  });
  afterEach(() => {
    vi.restoreAllMocks();
    delete (document as { hidden?: boolean }).hidden;
  });

  /** Every change made to the document from now on. */
  function watchDocument() {
    const changes: MutationRecord[] = [];
    const observer = new MutationObserver((records) => changes.push(...records));
    observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    return { changes: () => [...changes, ...observer.takeRecords()], stop: () => observer.disconnect() };
  }

  it("keeps captures, pins and the shell's state without touching the document, and shows them all on the next show", async () => {
    store([clip({ content: "a", content_hash: "h-a" }), clip({ content: "b", content_hash: "h-b" })]);
    await renderApp();
    shell.emit("picker-shown", null);
    await waitFor(() => expect(selectedText()).toBe("a"));
    setHidden(true);
    const watch = watchDocument();

    shell.emit("clipboard-changed", textChange("first while hidden", "h-1"));
    shell.emit("clipboard-changed", textChange("second while hidden", "h-2"));
    shell.emit("clipboard-changed", textChange("b", "h-b", "app:Firefox")); // copied again: moves up
    shell.emit("capture-paused-changed", true);
    shell.emit("clipboard-changed", textChange("third while hidden", "h-3"));
    await waitFor(() => expect(shell.commands("keep_capture")).toHaveLength(4));
    // Stored and kept in the journal as each capture came, in order.
    expect(storedClips().map((c) => c.content)).toEqual(["third while hidden", "b", "second while hidden", "first while hidden", "a"]);
    expect(shell.commands("keep_capture").map((call) => (call.args.clip as ClipRecord).content)).toEqual([
      "first while hidden",
      "second while hidden",
      "b",
      "third while hidden",
    ]);
    // Each clip's own record keeps it; the number that settles the captures
    // is stored only every few captures, so none of these four writes it.
    expect(localStorage.getItem(captureSeqKey)).toBeNull();
    // Nothing rendered, even after the time a render would take.
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(watch.changes()).toEqual([]);
    expect(cards().map((card) => card.querySelector(".clip-content")?.textContent)).toEqual(["a", "b"]);
    watch.stop();

    // The shell shows the window and says so before the page hears it is
    // visible: the page is drawn from the current state for its first frame.
    shell.emit("picker-shown", null);
    await waitFor(() => expect(cards()).toHaveLength(5));
    expect(cards().map((card) => card.querySelector(".clip-content")?.textContent)).toEqual([
      "third while hidden",
      "b",
      "second while hidden",
      "first while hidden",
      "a",
    ]);
    expect(selectedText()).toBe("third while hidden");
    expect(screen.getByText("Paused")).toBeTruthy();
    expect(screen.getByText("Firefox")).toBeTruthy();
    setHidden(false);
    await waitFor(() => expect(document.activeElement?.classList.contains("search-input")).toBe(true));
    key("Enter");
    await waitFor(() => expect(shell.commands("write_clipboard_text")).toHaveLength(1));
    expect(shell.commands("write_clipboard_text")[0].args).toEqual({ text: "third while hidden" });
  });

  it("renders what waited in the first frame after the page is shown, before it hears it is visible, the selection kept on its clip", async () => {
    store([clip({ content: "a" }), clip({ content: "b" })]);
    await renderApp();
    key("ArrowDown");
    expect(selectedText()).toBe("b");
    setHidden(true);
    shell.emit("clipboard-changed", textChange("while away", "h-away"));
    await waitFor(() => expect(storedClips()).toHaveLength(3));
    expect(cards()).toHaveLength(2);
    setHidden(false, { announce: false });
    await waitFor(() => expect(cards()).toHaveLength(3));
    expect(selectedText()).toBe("b");
  });

  it("brings the window up for a secret copied while hidden, with its detection bar and nothing stored", async () => {
    store([clip({ content: "a" })]);
    await renderApp();
    setHidden(true);
    shell.emit("clipboard-changed", textChange("AKIAABCDEFGHIJKLMNOP", "h-secret"));
    await waitFor(() => expect(shell.commands("show_window")).toHaveLength(1));
    expect(screen.queryByRole("alert")).toBeNull();
    // The window shown: the webview tells the page it is visible.
    setHidden(false, { frames: false });
    await waitFor(() => expect(screen.getByRole("alert").textContent).toContain("(blocked from plaintext)"));
    await screen.findByText(/from plaintext sync — click Save to Secret Vault/);
    expect(storedClips().map((c) => c.content)).toEqual(["a"]);
    expect(shell.commands("keep_capture")).toEqual([]);
  });
});

describe("signed in", () => {
  const session = {
    serverUrl: "https://clips.example.com",
    accessToken: "access",
    refreshToken: "refresh",
    user: { id: "user-7", email: "ada@example.com", plan_tier: "pro", max_history_items: 500 },
  };

  it("files captures under the user, hands them to the upload and shows the account", async () => {
    localStorage.setItem(sessionKey, JSON.stringify(session));
    const uploaded: ClipRecord[] = [];
    const cloud: CloudActions = {
      syncNow: async () => {},
      uploadNewCapture: async (clip) => void uploaded.push(clip),
      setClipPinned: async () => undefined,
      deleteServerClip: async () => undefined,
      startBackgroundSync: () => () => {},
    };
    let expire: (() => void) | null = null;
    render(<App cloud={cloud} registerSessionExpired={(handler) => (expire = handler)} />);
    await waitFor(() => expect(shell.isListening("open-dashboard-requested")).toBe(true));
    expect(screen.getByText("PRO")).toBeTruthy();
    expect(screen.getByText("● ada@example.com")).toBeTruthy();
    expect(screen.queryByText("Not signed in — clips are saved locally only")).toBeNull();
    shell.emit("clipboard-changed", textChange("signed-in capture", "h-up"));
    await waitFor(() => expect(uploaded).toHaveLength(1));
    expect(uploaded[0].user_id).toBe("user-7");
    shell.emit("open-dashboard-requested", null);
    await waitFor(() => expect(shell.commands("framework/opener.open_url")).toHaveLength(1));
    expect(shell.commands("framework/opener.open_url")[0].args).toEqual({ url: "https://clips.example.com/dashboard" });

    expect(expire).not.toBeNull();
    expire!();
    await screen.findByText("Cloud session expired — sign in again to sync to Dashboard");
    expect(screen.getByText("Cloud session expired — sign in to push Desktop clips to Dashboard")).toBeTruthy();
    expect(localStorage.getItem(sessionKey)).toBeNull();
    expect(screen.getByText("FREE")).toBeTruthy();
  });
});

describe("detected secret expiry", () => {
  afterEach(() => vi.useRealTimers());

  it("drops the pending secret 180 s after the latest detection", async () => {
    await renderApp();
    vi.useFakeTimers({ shouldAdvanceTime: true });
    shell.emit("clipboard-changed", textChange("AKIAABCDEFGHIJKLMNOP", "h-s1"));
    await vi.advanceTimersByTimeAsync(100_000);
    shell.emit("clipboard-changed", textChange("-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEA\n-----END RSA PRIVATE KEY-----", "h-s2"));
    await vi.advanceTimersByTimeAsync(100_000);
    expect(screen.getByRole("alert").textContent).toContain("Private Key");
    await vi.advanceTimersByTimeAsync(80_001);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(storedClips()).toEqual([]);
  });
});

describe("row actions", () => {
  it("pins in place and deletes with a toast", async () => {
    store([clip({ content: "a" }), clip({ content: "b" }), clip({ content: "c" })]);
    await renderApp();
    const pin = within(cards()[1]).getByRole("button", { name: "Pin clip" });
    fireEvent.click(pin);
    await screen.findByText("Pinned clip");
    expect(storedClips().map((c) => [c.content, c.is_pinned])).toEqual([["a", false], ["b", true], ["c", false]]);
    expect(within(cards()[1]).getByText("Pinned")).toBeTruthy();
    expect(shell.commands("write_clipboard_text")).toHaveLength(0);
    fireEvent.click(within(cards()[0]).getByRole("button", { name: "Move to Trash" }));
    await screen.findByText("Moved clip to Trash");
    expect(storedClips().map((c) => c.content)).toEqual(["b", "c"]);
  });

  it("shares one tooltip between the cards' buttons, shown on hover or a keyboard focus", async () => {
    store([clip({ content: "a" }), clip({ content: "b" })]);
    await renderApp();
    const tips = () => document.querySelectorAll('[role="tooltip"]');
    const copy = within(cards()[1]).getByRole("button", { name: "Copy clip" });
    const pin = within(cards()[1]).getByRole("button", { name: "Pin clip" });
    expect(tips()).toHaveLength(0);
    fireEvent.pointerOver(copy);
    expect(screen.getByRole("tooltip").textContent).toBe("Copy clip");
    expect(screen.getByRole("tooltip").className).toBe("ql-tip-bubble top");
    expect(screen.getByRole("tooltip").parentElement).toBe(copy);
    // Onto the icon inside the button, then over to the next button: one tip, the next one's.
    fireEvent.pointerOut(copy, { relatedTarget: copy.firstElementChild });
    fireEvent.pointerOver(copy.firstElementChild!);
    expect(tips()).toHaveLength(1);
    fireEvent.pointerOut(copy, { relatedTarget: pin });
    fireEvent.pointerOver(pin);
    expect(Array.from(tips(), (tip) => tip.textContent)).toEqual([`Pin clip (${keyNames.pin})`]);
    fireEvent.pointerOut(pin, { relatedTarget: cards()[1] });
    expect(tips()).toHaveLength(0);
    // A keyboard focus shows it and keeps it while the label follows the clip.
    fireEvent.focusIn(pin);
    expect(screen.getByRole("tooltip").parentElement).toBe(pin);
    fireEvent.click(pin);
    await waitFor(() => expect(screen.getByRole("tooltip").textContent).toBe(`Unpin clip (${keyNames.pin})`));
    fireEvent.focusOut(pin);
    expect(tips()).toHaveLength(0);
    // A click: the focus it brings shows no tip, and the press closes an open one.
    fireEvent.pointerDown(copy);
    fireEvent.focusIn(copy);
    expect(tips()).toHaveLength(0);
    fireEvent.pointerOver(copy);
    fireEvent.pointerDown(copy);
    expect(tips()).toHaveLength(0);
    fireEvent.pointerOver(pin);
    fireEvent(window, new Event("blur"));
    expect(tips()).toHaveLength(0);
    fireEvent.focusIn(pin);
    const hidden = vi.spyOn(document, "hidden", "get").mockReturnValue(true);
    fireEvent(document, new Event("visibilitychange"));
    hidden.mockRestore();
    expect(tips()).toHaveLength(0);
  });

  it("reports a failed clipboard write and does not hide", async () => {
    shell.answers.write_clipboard_text = () => {
      throw new Error("Failed to copy text: no display");
    };
    store([clip({ content: "a" })]);
    await renderApp();
    fireEvent.click(cards()[0]);
    await screen.findByText("Failed to copy text: no display");
    await new Promise((resolve) => setTimeout(resolve, 150));
    expect(shell.commands("hide_window")).toHaveLength(0);
  });

  it("copies an image clip as an image", async () => {
    const dataUrl = "data:image/png;base64,iVBORw0KGgo=";
    store([clip({ content: "Clipboard Image (2x2)", clip_type: "image", metadata: { imageBase64: dataUrl } })]);
    await renderApp();
    expect(document.querySelector(".clip-thumb")?.getAttribute("src")).toBe(dataUrl);
    fireEvent.click(cards()[0]);
    await screen.findByText("Image copied — ready to paste");
    expect(shell.commands("write_clipboard_image")[0].args).toEqual({ dataUrl });
  });
});

describe("capture pause and shell events", () => {
  it("toggles the pause through the shell and follows the shell's own changes", async () => {
    await renderApp();
    fireEvent.click(screen.getByRole("button", { name: "Pause capture" }));
    await screen.findByText("System capture paused");
    expect(shell.commands("set_capture_paused")[0].args).toEqual({ paused: true });
    expect(screen.getByText("Paused")).toBeTruthy();
    shell.emit("capture-paused-changed", false);
    await screen.findByText("Live");
  });

  it("on picker-shown returns to the picker, selects the first clip and focuses the search", async () => {
    store([clip({ content: "a" }), clip({ content: "b" })]);
    await renderApp();
    key("ArrowDown");
    fireEvent.click(screen.getByRole("button", { name: "Account & Settings" }));
    (document.activeElement as HTMLElement | null)?.blur();
    shell.emit("picker-shown", null);
    await waitFor(() => expect(document.activeElement?.classList.contains("search-input")).toBe(true));
    expect(selectedText()).toBe("a");
  });

  it("opens the dashboard of the configured server", async () => {
    await renderApp();
    shell.emit("open-dashboard-requested", null);
    await waitFor(() => expect(shell.commands("framework/opener.open_url")).toHaveLength(1));
    expect(shell.commands("framework/opener.open_url")[0].args).toEqual({ url: "https://quillane.app/dashboard" });
  });

  it("makes no subscription when the shell cannot say its platform", async () => {
    shell.answers.get_platform_info = () => {
      throw new Error("unavailable");
    };
    render(<App />);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(shell.isListening("clipboard-changed")).toBe(false);
    expect(screen.getByPlaceholderText(/Search clips/)).toBeTruthy();
  });
});

describe("theme and settings", () => {
  it("switches the theme from the header and the switches write their preference", async () => {
    await renderApp();
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    fireEvent.click(screen.getByRole("button", { name: "Switch to dark mode" }));
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    expect(JSON.parse(localStorage.getItem("quillane_desktop_config_v1")!).theme).toBe("dark");
    expect(screen.getByRole("button", { name: "Switch to light mode" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Account & Settings" }));
    const hide = screen.getByRole("switch", { name: "Hide picker to tray after copying (Enter)" });
    expect(hide.getAttribute("aria-checked")).toBe("true");
    fireEvent.click(hide);
    expect(hide.getAttribute("aria-checked")).toBe("false");
    expect(JSON.parse(localStorage.getItem("quillane_desktop_config_v1")!).hideOnCopy).toBe(false);
    fireEvent.click(screen.getByRole("switch", { name: "Detect API Keys → Secret Vault" }));
    await screen.findByText("API key vault detection OFF");
    fireEvent.click(screen.getByRole("radio", { name: "System" }));
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    expect(screen.getByText(/OS: linux\/x86_64 · Session: x11 · Hotkey: Ctrl\+Shift\+V/)).toBeTruthy();
  });
});

describe("preview in a plain browser", () => {
  it("works on the browser clipboard and reports the preview session", async () => {
    shell.uninstall();
    const written: string[] = [];
    Object.defineProperty(navigator, "clipboard", {
      configurable: true,
      value: { writeText: async (text: string) => void written.push(text) },
    });
    store([clip({ content: "from preview" })]);
    render(<App />);
    expect(screen.queryByRole("button", { name: "Hide to tray (Esc)" })).toBeNull();
    key("Enter");
    await screen.findByText("Copied — ready to paste");
    expect(written).toEqual(["from preview"]);
    fireEvent.click(screen.getByRole("button", { name: "Account & Settings" }));
    await screen.findByText(/Session: browser-preview/);
  });
});

describe("hostile stored history", () => {
  it.each([["[null]"], ["[1]"], ['[{"content": 5}]'], ['[{"id": 3, "content": ["x"], "tags": "a", "created_at": {}}]']])(
    "renders the picker for %s",
    async (stored) => {
      localStorage.setItem(localClipsKey, stored);
      await renderApp();
      expect(screen.getByPlaceholderText(/Search clips/)).toBeTruthy();
      shell.emit("clipboard-changed", textChange("after a bad start", "h-after"));
      await waitFor(() => expect(cards()[0]?.textContent).toContain("after a bad start"));
    },
  );

  it("shows a card that still cannot be drawn as a placeholder and the rest as usual", async () => {
    const store = createAppStore();
    store.clips.list.set([clip({ content: "before" }), clip({ content: { not: "text" } as never }), clip({ content: "after" })]);
    render(<App store={store} />);
    await waitFor(() => expect(shell.isListening("open-dashboard-requested")).toBe(true));
    expect(cards().map((c) => c.querySelector(".clip-content")?.textContent)).toEqual(["before", unreadableText, "after"]);
  });
});

describe("relative times", () => {
  afterEach(() => vi.useRealTimers());

  it("follow the clock when the picker is shown and once a minute while it is visible", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true, now: new Date("2026-03-01T12:00:00Z") });
    store([clip({ content: "old", last_copied_at: "2026-03-01T12:00:00.000Z" })]);
    await renderApp();
    const time = () => document.querySelector(".clip-time")?.textContent;
    expect(time()).toBe("just now");
    vi.setSystemTime(new Date("2026-03-01T15:00:10Z"));
    shell.emit("picker-shown", null);
    await waitFor(() => expect(time()).toBe("3h"));
    vi.setSystemTime(new Date("2026-03-02T15:00:00Z"));
    await vi.advanceTimersByTimeAsync(60_000);
    await waitFor(() => expect(time()).toBe("1d"));
  });
});
