// The picker's keyboard table. One handler on the window reads each key-down;
// this decides what the key means, the application component carries it out.

import { useEffect, useRef } from "preact/hooks";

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

/**
 * Installs the window's key-down handler for the life of the component.
 * `state` gives the current picker state, or null while the picker's keys are
 * inactive (another view, or a vault sheet open); `perform` carries out an
 * action; `focusSearch` takes typing that starts outside any text field.
 */
export function usePickerKeys(
  state: () => PickerKeyState | null,
  perform: (action: PickerKeyAction) => void,
  focusSearch: () => void,
): void {
  const latest = useRef({ state, perform, focusSearch });
  latest.current = { state, perform, focusSearch };
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const current = latest.current.state();
      if (!current) return;
      const action = pickerKeyAction(event, current);
      if (action) {
        event.preventDefault();
        latest.current.perform(action);
        return;
      }
      // Typing while the focus is elsewhere (a filter tab, a card button)
      // goes to the search, so a search can always be started by typing.
      const target = event.target as HTMLElement | null;
      const typing = event.key.length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey;
      if (typing && target?.tagName !== "INPUT" && target?.tagName !== "TEXTAREA") latest.current.focusSearch();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);
}
