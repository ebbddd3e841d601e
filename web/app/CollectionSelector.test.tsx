// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import { CollectionSelector } from "./CollectionSelector";
import { Tooltip } from "./Tooltip";

afterEach(cleanup);

const collections = [
  { id: "c1", name: "Work", color: "#ef4444" },
  { id: "c2", name: "Home" },
];

describe("CollectionSelector", () => {
  it("opens its menu, marks the current choice and closes on a choice, Escape or a press outside", () => {
    const chosen: Array<string | null> = [];
    const view = render(<CollectionSelector collections={collections} activeCollectionId="c2" onChoose={(id) => chosen.push(id)} />);
    const trigger = screen.getByRole("button", { name: "Collection: Home" });
    expect(trigger.className).toContain("has-active");
    expect(trigger.getAttribute("aria-expanded")).toBe("false");
    fireEvent.click(trigger);
    expect(trigger.getAttribute("aria-expanded")).toBe("true");
    const items = screen.getAllByRole("menuitemradio");
    expect(items.map((i) => [i.textContent, i.getAttribute("aria-checked")])).toEqual([
      ["All Clips", "false"],
      ["Work", "false"],
      ["Home", "true"],
    ]);
    fireEvent.click(items[0]);
    expect(chosen).toEqual([null]);
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(trigger);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(trigger);
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("menu")).toBeNull();
    view.rerender(<CollectionSelector collections={collections} activeCollectionId="gone" onChoose={() => {}} />);
    expect(screen.getByRole("button", { name: "Collection: All Clips" }).className).not.toContain("has-active");
  });
});

describe("Tooltip", () => {
  it("shows its label while hovered or focused", () => {
    render(
      <Tooltip label="Copy clip" side="top">
        <button type="button">c</button>
      </Tooltip>,
    );
    expect(screen.queryByRole("tooltip")).toBeNull();
    fireEvent.mouseEnter(screen.getByRole("button").parentElement!);
    expect(screen.getByRole("tooltip").textContent).toBe("Copy clip");
    expect(screen.getByRole("tooltip").className).toBe("ql-tip-bubble top");
    fireEvent.mouseLeave(screen.getByRole("button").parentElement!);
    expect(screen.queryByRole("tooltip")).toBeNull();
    fireEvent.focus(screen.getByRole("button"));
    expect(screen.getByRole("tooltip")).toBeTruthy();
    fireEvent.blur(screen.getByRole("button"));
    // A click: the focus it brings shows no tip, and the press closes an open one.
    fireEvent.pointerDown(screen.getByRole("button"));
    fireEvent.focus(screen.getByRole("button"));
    expect(screen.queryByRole("tooltip")).toBeNull();
    fireEvent.mouseEnter(screen.getByRole("button").parentElement!);
    fireEvent.pointerDown(screen.getByRole("button"));
    expect(screen.queryByRole("tooltip")).toBeNull();
    fireEvent.mouseEnter(screen.getByRole("button").parentElement!);
    fireEvent(window, new Event("blur"));
    expect(screen.queryByRole("tooltip")).toBeNull();
  });
});
