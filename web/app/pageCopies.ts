// Text copied inside the page itself (a revealed secret selected and copied
// with Ctrl+C, a search term) is the program's own copy: the shell is told
// what was copied so that no capture path takes it for a copy from another
// application. A selection of the page is copied as exactly the text handed
// to the shell, so the two always agree.

import { recordPageCopy } from "./bridge";

function selectedText(target: EventTarget | null): { text: string; field: boolean } {
  if (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement) {
    const start = target.selectionStart ?? 0;
    const end = target.selectionEnd ?? 0;
    return { text: target.value.slice(Math.min(start, end), Math.max(start, end)), field: true };
  }
  return { text: typeof getSelection === "function" ? getSelection()?.toString() ?? "" : "", field: false };
}

function onCopy(event: ClipboardEvent): void {
  const { text, field } = selectedText(event.target);
  if (!text.trim()) return;
  // Outside a text field the page sets the plain text itself.
  if (!field && event.clipboardData) {
    event.clipboardData.setData("text/plain", text);
    event.preventDefault();
  }
  void recordPageCopy(text).catch(() => {});
}

/** Starts handing the page's own copies and cuts to the shell; returns what stops it. */
export function watchPageCopies(doc: Document = document): () => void {
  const listener = (event: Event) => onCopy(event as ClipboardEvent);
  doc.addEventListener("copy", listener, true);
  doc.addEventListener("cut", listener, true);
  return () => {
    doc.removeEventListener("copy", listener, true);
    doc.removeEventListener("cut", listener, true);
  };
}
