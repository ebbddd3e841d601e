// The picker's keyboard table. One handler on the window reads each key-down;
// this decides what the key means, the application component carries it out.

import { useEffect, useRef } from "preact/hooks";

export type PickerKeyAction =
  | { type: "select"; index: number }
  | { type: "copy"; keepOpen: boolean }
  | { type: "clearSearch" }
  | { type: "hide" }
  | { type: "nextFilter" }
  | { type: "previousFilter" }
  | { type: "delete" }
  | { type: "togglePin" }
  | { type: "moreTransforms" };

export interface PickerKeyState {
  index: number;
  listLength: number;
  hasSelection: boolean;
  search: string;
  /** Cards that fit in the list's height, the step of PageUp and PageDown; asked only for those keys (it measures the layout). */
  pageSize?: () => number;
}

interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey?: boolean;
}

/** The picker's keys beyond moving, copying, filtering and hiding, as the footer and tooltips name them. */
export const keyNames = {
  page: "PgUp/PgDn",
  ends: "Ctrl+Home/End",
  delete: "Del",
  pin: "Ctrl+P",
  transforms: "Alt+T",
} as const;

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
    return event.shiftKey ? { type: "previousFilter" } : { type: "nextFilter" };
  }
  const last = Math.max(0, state.listLength - 1);
  const page = () => Math.max(1, state.pageSize?.() ?? 5);
  if (key === "PageDown") return { type: "select", index: Math.min(state.index + page(), last) };
  if (key === "PageUp") return { type: "select", index: Math.max(state.index - page(), 0) };
  if (event.ctrlKey && key === "Home") return { type: "select", index: 0 };
  if (event.ctrlKey && key === "End") return { type: "select", index: last };
  // Delete edits the search while it holds text; with an empty search it removes the selected clip.
  if (key === "Delete" && !state.search && !event.ctrlKey && !event.shiftKey) {
    return state.hasSelection ? { type: "delete" } : null;
  }
  if (event.ctrlKey && lower === "p" && !event.shiftKey) return state.hasSelection ? { type: "togglePin" } : null;
  if (event.altKey && lower === "t" && !event.ctrlKey) return state.hasSelection ? { type: "moreTransforms" } : null;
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
      // A list that keeps its own keys (the open transform list) is left to them.
      if ((event.target as Element | null)?.closest?.("[data-own-keys]")) return;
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
