import { useEffect, useRef } from "preact/hooks";
import { keyNames } from "./keyboard";

export interface OfferedTransform {
  id: string;
  label: string;
}

/**
 * The transform bar: the first fitting transforms as pills and, when more
 * fit, a last pill that opens the rest. The open list takes the focus and
 * keeps its own keys: arrows move, Enter applies, Escape closes.
 */
export function TransformBar({ transforms, more, moreOpen, onToggleMore, onCloseMore, onApply }: {
  transforms: readonly OfferedTransform[];
  more: readonly OfferedTransform[];
  moreOpen: boolean;
  onToggleMore(): void;
  onCloseMore(): void;
  onApply(transform: OfferedTransform): void;
}) {
  const menuRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (moreOpen) menuRef.current?.querySelector<HTMLElement>("button")?.focus();
  }, [moreOpen]);
  const onMenuKey = (event: KeyboardEvent) => {
    const items = Array.from(menuRef.current?.querySelectorAll<HTMLElement>("button") ?? []);
    const at = items.indexOf(document.activeElement as HTMLElement);
    const step = event.key === "ArrowRight" || event.key === "ArrowDown" ? 1 : event.key === "ArrowLeft" || event.key === "ArrowUp" ? -1 : 0;
    if (step !== 0 && items.length > 0) {
      event.preventDefault();
      items[(at + step + items.length) % items.length]!.focus();
    } else if (event.key === "Escape" || event.key === "Tab") {
      event.preventDefault();
      onCloseMore();
    }
  };
  return (
    <div class="transform-area">
      {moreOpen && more.length > 0 ? (
        <div class="transform-menu" role="menu" aria-label="More transforms" ref={menuRef} data-own-keys onKeyDown={onMenuKey}>
          {more.map((transform) => (
            <button key={transform.id} type="button" role="menuitem" class="transform-pill" onClick={() => onApply(transform)}>
              {transform.label}
            </button>
          ))}
        </div>
      ) : null}
      <div class="transform-bar" role="toolbar" aria-label="Transform">
        <span class="transform-label">Transform:</span>
        {transforms.map((transform) => (
          <button key={transform.id} type="button" class="transform-pill" onClick={() => onApply(transform)}>
            {transform.label}
          </button>
        ))}
        {more.length > 0 ? (
          <button
            type="button"
            class={moreOpen ? "transform-pill more active" : "transform-pill more"}
            aria-haspopup="menu"
            aria-expanded={moreOpen}
            title={`More transforms (${keyNames.transforms})`}
            onClick={onToggleMore}
          >
            More ({more.length})
          </button>
        ) : null}
      </div>
    </div>
  );
}
