// The picker's own state: which view, filter and search are on, which card is
// selected, and the minute that relative times are shown against. The list
// of visible clips is derived from the history and worked out once per change.
// A change of the history (a capture, a sync) keeps the selection on the clip
// it was on; a new search, filter or collection starts again at the first card.

import { visibleClips } from "../clipView";
import type { FilterId } from "../clipView";
import type { ClipRecord, CollectionRecord } from "../../sync/types";
import { cell, memoize } from "./cell";
import type { Cell } from "./cell";
import type { DesktopConfig } from "../storage";

export type View = "picker" | "settings";

export interface PickerSources {
  clips: Cell<ClipRecord[]>;
  config: Cell<DesktopConfig>;
  collections: Cell<CollectionRecord[]>;
}

export function createPickerState(sources: PickerSources) {
  const view = cell<View>("picker");
  const filter = cell<FilterId>("all");
  const search = cell("");
  const selectedIndex = cell(0);
  /** Counts the times the picker was shown, so the view can bring the selected card into sight each time. */
  const shown = cell(0);
  /** The transform bar's list of the rest of the fitting transforms is open. */
  const moreTransformsOpen = cell(false);
  selectedIndex.subscribe(() => moreTransformsOpen.set(false));
  /** The time that cards' relative times are worked out against. */
  const now = cell(Date.now());

  const collectionMap = memoize(
    () => [sources.collections.get()] as const,
    (collections) => new Map(collections.map((c) => [c.id, c])) as ReadonlyMap<string, CollectionRecord>,
  );
  const visible = memoize(
    () =>
      [sources.clips.get(), filter.get(), search.get(), sources.config.get().activeCollectionId, collectionMap()] as const,
    (clips, filterId, text, activeCollectionId, collections) =>
      visibleClips(clips, { filter: filterId, search: text, activeCollectionId, collections }),
  );
  const selectedClip = (): ClipRecord | undefined => visible()[selectedIndex.get()];

  // The list the selected index was last chosen on.
  let shownList = visible();
  const followSelection = () => {
    const was = shownList[selectedIndex.get()];
    const list = visible();
    shownList = list;
    if (!was || list[selectedIndex.get()] === was) return;
    // By id, else by content (a server answer replaces a local entry).
    let index = list.findIndex((clip) => clip.id === was.id);
    if (index < 0 && was.content_hash) index = list.findIndex((clip) => clip.content_hash === was.content_hash);
    if (index >= 0) selectedIndex.set(index);
  };
  sources.clips.subscribe(followSelection);
  const forgetShownList = () => {
    shownList = visible();
  };
  for (const source of [filter, search, sources.config, sources.collections] as const) source.subscribe(forgetShownList);

  const changeSearch = (text: string) => {
    search.set(text);
    selectedIndex.set(0);
  };
  const changeFilter = (next: FilterId) => {
    filter.set(next);
    selectedIndex.set(0);
  };

  let searchInput: () => HTMLInputElement | null = () => null;
  /** Tells the picker where its search input is. */
  const bindSearchInput = (find: () => HTMLInputElement | null) => {
    searchInput = find;
  };
  const focusSearch = (options?: FocusOptions) => searchInput()?.focus(options);

  return {
    view,
    filter,
    search,
    selectedIndex,
    shown,
    moreTransformsOpen,
    now,
    collectionMap,
    visible,
    selectedClip,
    changeSearch,
    changeFilter,
    bindSearchInput,
    focusSearch,
  };
}

export type PickerState = ReturnType<typeof createPickerState>;
