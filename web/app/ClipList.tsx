import type { Ref } from "preact";
import { useCallback, useMemo, useRef } from "preact/hooks";
import type { ClipRecord, CollectionRecord } from "../sync/types";
import { ListedCardRun } from "./CardRun";
import { cardRuns } from "./cardRuns";
import type { ClipCardHandlers } from "./ClipCard";
import { ErrorBoundary } from "./ErrorBoundary";
import { useListTooltip } from "./listTooltip";
import { useProgressiveCount } from "./progressive";
import { useCheckAfterFrame, useFirstMeasure, useShownCards } from "./shownCards";

export const unreadableListText = "The clip list cannot be shown";

/**
 * The visible clips as cards, rendered in batches after the first screenful;
 * the cards well below the view wait undisplayed until it comes near them.
 * The cards come in runs (see cardRuns.ts), so a change renders again only
 * the runs whose cards it changes. The runs are fragments in an element of
 * their own (no box: display: contents) with nothing after them: Preact
 * appends the cards of a run it renders again after one it passed over
 * rather than placing them before a sibling that follows. The cards'
 * buttons share one tooltip, which the list shows.
 */
export function ClipList({ clips, history, query, selectedIndex, copiedClipId, dark, collections, now, handlers, listRef }: {
  clips: readonly ClipRecord[];
  /** The whole history `clips` is drawn from, in the same order: the runs are cut along it. */
  history: readonly ClipRecord[];
  /** Changes when a new search, filter or collection starts the list again. */
  query: string;
  selectedIndex: number;
  copiedClipId: string | null;
  dark: boolean;
  collections: ReadonlyMap<string, CollectionRecord>;
  /** The time the cards' relative times are worked out against. */
  now: number;
  handlers: ClipCardHandlers;
  listRef: Ref<HTMLDivElement>;
}) {
  const shown = useShownCards(clips.length, selectedIndex, query);
  // The shown cards are rendered at once; the waiting ones follow in batches.
  const renderedCount = useProgressiveCount(clips, selectedIndex, query, shown.count);
  const runs = useMemo(() => cardRuns(clips, history, renderedCount), [clips, history, renderedCount]);
  const element = useRef<HTMLDivElement | null>(null);
  useFirstMeasure(shown, () => element.current);
  useCheckAfterFrame(shown, () => element.current);
  useListTooltip(() => element.current);
  const setRef = useCallback(
    (node: HTMLDivElement | null) => {
      element.current = node;
      if (typeof listRef === "function") listRef(node);
      else if (listRef) listRef.current = node;
    },
    [listRef],
  );
  return (
    <div class="clip-list" ref={setRef} role="list" aria-label="Clips" onScroll={(event) => shown.check(event.currentTarget)}>
      <ErrorBoundary fallback={<div class="empty-state">{unreadableListText}</div>}>
        <div class="clip-cards" role="none">
          {runs.map((run) => (
            <ListedCardRun
              key={run.key}
              clips={run.clips}
              start={run.start}
              selectedIndex={selectedIndex}
              shownCount={shown.count}
              copiedClipId={copiedClipId}
              dark={dark}
              collections={collections}
              now={now}
              handlers={handlers}
            />
          ))}
        </div>
        {shown.count < clips.length ? (
          <div class="clip-list-rest" aria-hidden="true" style={{ height: `${Math.round(shown.restHeight)}px` }} />
        ) : null}
      </ErrorBoundary>
    </div>
  );
}
