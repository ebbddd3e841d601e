import { memo } from "preact/compat";
import type { ClipRecord, CollectionRecord } from "../sync/types";
import { ListedClipCard } from "./ClipCard";
import type { ClipCardHandlers } from "./ClipCard";
import { relativeTime } from "./clipView";

export interface CardRunProps {
  clips: readonly ClipRecord[];
  /** The place of the run's first card in the list. */
  start: number;
  selectedIndex: number;
  /** Cards `0 .. shownCount - 1` of the list are shown. */
  shownCount: number;
  copiedClipId: string | null;
  dark: boolean;
  collections: ReadonlyMap<string, CollectionRecord>;
  now: number;
  handlers: ClipCardHandlers;
}

/** The selected card's place in the run, or -1. */
function selectedInRun(props: CardRunProps): number {
  const index = props.selectedIndex - props.start;
  return index >= 0 && index < props.clips.length ? index : -1;
}

function shownInRun(props: CardRunProps): number {
  return Math.max(0, Math.min(props.clips.length, props.shownCount - props.start));
}

function holds(clips: readonly ClipRecord[], id: string | null): boolean {
  return id !== null && clips.some((clip) => clip.id === id);
}

/** Whether the run's cards would all render as they did: its place in the list alone does not count. */
function sameCards(before: CardRunProps, after: CardRunProps): boolean {
  if (
    before.dark !== after.dark ||
    before.collections !== after.collections ||
    before.now !== after.now ||
    before.handlers !== after.handlers ||
    before.clips.length !== after.clips.length
  ) {
    return false;
  }
  for (let i = 0; i < after.clips.length; i++) if (before.clips[i] !== after.clips[i]) return false;
  if (selectedInRun(before) !== selectedInRun(after) || shownInRun(before) !== shownInRun(after)) return false;
  return (
    before.copiedClipId === after.copiedClipId ||
    (!holds(before.clips, before.copiedClipId) && !holds(after.clips, after.copiedClipId))
  );
}

/**
 * A run of the list's cards (see cardRuns.ts), rendered as its cards alone,
 * with no element of its own. It renders again only when one of its cards
 * would: a capture, a pin or a move of the selection elsewhere in the list
 * passes it over.
 */
export const ListedCardRun = memo(function ListedCardRun(props: CardRunProps) {
  const { clips, start, selectedIndex, shownCount, copiedClipId, dark, collections, now, handlers } = props;
  return (
    <>
      {clips.map((clip, i) => (
        <ListedClipCard
          key={clip.id}
          clip={clip}
          selected={start + i === selectedIndex}
          shown={start + i < shownCount}
          copied={copiedClipId === clip.id}
          dark={dark}
          collection={clip.collection_id ? collections.get(clip.collection_id) : undefined}
          time={relativeTime(clip.last_copied_at || clip.created_at, now)}
          handlers={handlers}
        />
      ))}
    </>
  );
}, sameCards);
