// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { watchPageCopies } from "./pageCopies";
import { FakeShell } from "./testing/fakeShell";

let shell: FakeShell;
let stop: () => void;
beforeEach(() => {
  shell = new FakeShell().install();
  stop = watchPageCopies(document);
});
afterEach(() => {
  stop();
  shell.uninstall();
  document.body.innerHTML = "";
});

function copyEvent(target: EventTarget, type = "copy") {
  const data = new DataTransfer();
  const event = new ClipboardEvent(type, { bubbles: true, cancelable: true, clipboardData: data });
  target.dispatchEvent(event);
  return { event, data };
}

describe("copies made inside the page", () => {
  it("hand the selected text of a field to the shell and leave the copy itself to the engine", async () => {
    document.body.innerHTML = `<input id="search" value="find the release notes">`;
    const input = document.getElementById("search") as HTMLInputElement;
    input.setSelectionRange(9, 16);
    const { event } = copyEvent(input);
    expect(event.defaultPrevented).toBe(false);
    await Promise.resolve();
    expect(shell.commands("record_page_copy").map((c) => c.args)).toEqual([{ text: "release" }]);
  });

  it("copy a selection of the page as exactly the text the shell records", async () => {
    document.body.innerHTML = `<p id="secret">sk-revealed-secret-value</p>`;
    const range = document.createRange();
    range.selectNodeContents(document.getElementById("secret")!);
    getSelection()!.removeAllRanges();
    getSelection()!.addRange(range);
    const { event, data } = copyEvent(document.getElementById("secret")!);
    expect(event.defaultPrevented).toBe(true);
    expect(data.getData("text/plain")).toBe("sk-revealed-secret-value");
    await Promise.resolve();
    expect(shell.commands("record_page_copy").map((c) => c.args.text)).toEqual(["sk-revealed-secret-value"]);
  });

  it("record nothing for an empty selection and stop when asked", async () => {
    getSelection()?.removeAllRanges();
    copyEvent(document.body);
    stop();
    document.body.innerHTML = `<input id="f" value="after stop">`;
    const input = document.getElementById("f") as HTMLInputElement;
    input.select();
    copyEvent(input);
    await Promise.resolve();
    expect(shell.commands("record_page_copy")).toEqual([]);
  });
});
