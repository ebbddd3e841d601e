// The picker's keyboard table. One handler on the window reads each key-down;
// this decides what the key means, the application component carries it out.

export type PickerKeyAction =
  | { type: "select"; index: number }
  | { type: "copy"; keepOpen: boolean }
  | { type: "clearSearch" }
  | { type: "hide" }
  | { type: "nextFilter" };

export interface PickerKeyState {
  index: number;
  listLength: number;
  hasSelection: boolean;
  search: string;
}

interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

/** The action of a key, tested in table order; null when the key is not the picker's. */
export function pickerKeyAction(event: KeyLike, state: PickerKeyState): PickerKeyAction | null {
  const key = event.key;
  const lower = key.length === 1 ? key.toLowerCase() : key;
  if (key === "ArrowDown" || (event.ctrlKey && lower === "j")) {
    const last = Math.max(0, state.listLength - 1);
    return { type: "select", index: Math.min(state.index + 1, last) };
  }
  if (key === "ArrowUp" || (event.ctrlKey && lower === "k")) {
    return { type: "select", index: Math.max(state.index - 1, 0) };
  }
  if (key === "Enter") {
    return state.hasSelection ? { type: "copy", keepOpen: event.shiftKey } : null;
  }
  if (key === "Escape") {
    return state.search ? { type: "clearSearch" } : { type: "hide" };
  }
  if (key === "Tab" && !event.ctrlKey && !event.metaKey) {
    return { type: "nextFilter" };
  }
  return null;
}
