// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { App } from "./App";
import { seedHistory } from "./testing/storedHistory";
import { clip, FakeShell } from "./testing/fakeShell";

let shell: FakeShell;

beforeEach(() => {
  localStorage.clear();
  shell = new FakeShell().install();
});

afterEach(() => {
  cleanup();
  shell.uninstall();
});

async function renderWith(clips: ReturnType<typeof clip>[]) {
  seedHistory(clips);
  render(<App />);
  await waitFor(() => expect(shell.isListening("open-dashboard-requested")).toBe(true));
}

const snipMetadata = {
  componentHtml: '<button class="ql-1" onclick="steal()">Buy</button>',
  componentCss: ".ql-1 { padding: 8px; color: rgb(17, 24, 39); }",
};

describe("UI snips", () => {
  it("copies each format from its pill without hiding the window", async () => {
    await renderWith([clip({ content: "<button> Buy now", clip_type: "component", metadata: snipMetadata })]);
    const card = document.querySelector<HTMLElement>(".clip-card")!;
    expect(within(card).getByText("Buy now")).toBeTruthy();
    expect(within(card).getByText("UI Snip")).toBeTruthy();

    fireEvent.click(within(card).getByRole("button", { name: "HTML+CSS" }));
    await screen.findByText("Copied UI Snip as HTML");
    fireEvent.click(within(card).getByRole("button", { name: "React JSX" }));
    await screen.findByText("Copied UI Snip as JSX");
    fireEvent.click(within(card).getByRole("button", { name: "Tailwind" }));
    await screen.findByText("Copied UI Snip as TAILWIND");
    const texts = shell.commands("write_clipboard_text").map((call) => String(call.args.text));
    expect(texts).toHaveLength(3);
    expect(texts[0]).toContain("Buy");
    expect(texts.join("\n")).not.toContain("steal()");
    expect(texts[1]).toContain("SnippedComponent");

    fireEvent.click(within(card).getByRole("button", { name: "Copy PNG" }));
    await screen.findByText("No PNG snapshot saved — copying HTML+CSS instead");
    await waitFor(() => expect(shell.commands("write_clipboard_text")).toHaveLength(4));
    expect(shell.commands("write_clipboard_image")).toHaveLength(0);
    await new Promise((resolve) => setTimeout(resolve, 150));
    expect(shell.commands("hide_window")).toHaveLength(0);
  });

  it("copies the snapshot as a PNG from a card click and from its pill", async () => {
    const thumb = "data:image/png;base64,VGh1bWI=";
    await renderWith([
      clip({ content: "<div>", clip_type: "component", metadata: { ...snipMetadata, thumbnailBase64: thumb, imageBase64: "data:image/png;base64,RnVsbA==" } }),
    ]);
    const card = document.querySelector<HTMLElement>(".clip-card")!;
    expect(within(card).getByText("UI Component Snip")).toBeTruthy();
    fireEvent.click(within(card).getByRole("button", { name: "Copy PNG" }));
    await screen.findByText("Copied UI Snip PNG — paste directly into AI chat!");
    fireEvent.click(card);
    await screen.findByText("Copied UI Snip PNG — paste into ChatGPT, Gemini or Slack");
    expect(shell.commands("write_clipboard_image").map((c) => c.args.dataUrl)).toEqual([thumb, thumb]);
  });

  it("falls back to the content when a snip has no metadata", async () => {
    await renderWith([clip({ content: "<section> Hero", clip_type: "component", metadata: null })]);
    fireEvent.click(document.querySelector<HTMLElement>(".clip-card")!);
    await screen.findByText("Copied UI Snip HTML+CSS");
    expect(shell.commands("write_clipboard_text")[0].args).toEqual({ text: "<section> Hero" });
  });
});

describe("transforms", () => {
  it("offers transforms for the selected text clip and copies the result", async () => {
    await renderWith([clip({ content: "hello picker world" }), clip({ content: "Clipboard Image (1x1)", clip_type: "image" })]);
    const bar = screen.getByRole("toolbar", { name: "Transform" });
    const pills = within(bar).getAllByRole("button").filter((pill) => !pill.textContent?.startsWith("More"));
    expect(pills.length).toBeGreaterThan(0);
    expect(pills.length).toBeLessThanOrEqual(6);
    fireEvent.click(within(bar).getByRole("button", { name: "UPPERCASE" }));
    await screen.findByText("Copied (UPPERCASE)");
    expect(shell.commands("write_clipboard_text")[0].args).toEqual({ text: "HELLO PICKER WORLD" });
    await waitFor(() => expect(shell.commands("hide_window")).toHaveLength(1));
    fireEvent.keyDown(window, { key: "ArrowDown" });
    expect(screen.queryByRole("toolbar", { name: "Transform" })).toBeNull();
  });
});

describe("the rest of the fitting transforms", () => {
  it("opens from the last pill or Alt+T, moves with the arrows and applies the chosen one", async () => {
    await renderWith([clip({ content: '{"b": [1, 2],  "a": 1}' })]);
    const bar = screen.getByRole("toolbar", { name: "Transform" });
    const more = within(bar).getByRole("button", { name: /^More \(\d+\)$/ });
    expect(within(bar).getAllByRole("button")).toHaveLength(7);
    fireEvent.keyDown(window, { key: "t", altKey: true });
    const menu = screen.getByRole("menu", { name: "More transforms" });
    const items = within(menu).getAllByRole("menuitem");
    expect(items.map((i) => i.textContent)).toEqual(expect.arrayContaining(["Pretty-Print JSON", "Minify JSON"]));
    expect(more.getAttribute("aria-expanded")).toBe("true");
    expect(document.activeElement).toBe(items[0]);
    fireEvent.keyDown(items[0]!, { key: "ArrowRight" });
    expect(document.activeElement).toBe(items[1]);
    // The picker's own keys stay out of the open list: Enter there is the pill's, not a copy of the clip.
    fireEvent.keyDown(items[1]!, { key: "Enter" });
    expect(shell.commands("write_clipboard_text")).toHaveLength(0);
    fireEvent.keyDown(items[1]!, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(more);
    fireEvent.click(within(screen.getByRole("menu")).getByRole("menuitem", { name: "Minify JSON" }));
    await screen.findByText("Copied (Minify JSON)");
    expect(shell.commands("write_clipboard_text")[0].args).toEqual({ text: '{"b":[1,2],"a":1}' });
  });
});

describe("badges", () => {
  it("shows the code language, the recognised value and the colour swatch", async () => {
    await renderWith([
      clip({ content: 'import os\ndef main():\n    print("hi")', clip_type: "code" }),
      clip({ content: '{"a": 1, "b": [2, 3]}' }),
      clip({ content: "#2563eb", source_domain: "coolors.co" }),
    ]);
    const [code, json, colour] = Array.from(document.querySelectorAll<HTMLElement>(".clip-card"));
    expect(code.querySelector(".badge.lang")?.textContent).toBe("Python");
    expect(code.querySelector(".clip-content.mono")).not.toBeNull();
    expect(json.querySelector(".badge.value")?.textContent).toBe("JSON");
    expect(json.querySelector(".clip-content.mono")).not.toBeNull();
    expect(colour.querySelector(".color-swatch")).not.toBeNull();
    expect(colour.querySelector(".badge.value")).toBeNull();
  });
});
