import { useEffect, useRef, useState } from "preact/hooks";
import type { CollectionRecord } from "../sync/types";
import { Icon } from "./icons";
import { Tooltip } from "./Tooltip";

export const defaultCollectionColor = "#2563eb";

/** Chooses the collection that new captures are filed into and the picker filters by. */
export function CollectionSelector({ collections, activeCollectionId, onChoose }: {
  collections: readonly CollectionRecord[];
  activeCollectionId: string | null;
  onChoose: (id: string | null) => void;
}) {
  const [open, setOpen] = useState(false);
  const wrapRef = useRef<HTMLDivElement>(null);
  const active = activeCollectionId ? collections.find((c) => c.id === activeCollectionId) : undefined;

  useEffect(() => {
    if (!open) return;
    const onPointer = (event: MouseEvent) => {
      if (wrapRef.current && !wrapRef.current.contains(event.target as Node)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") setOpen(false);
    };
    document.addEventListener("mousedown", onPointer);
    window.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onPointer);
      window.removeEventListener("keydown", onKey);
    };
  }, [open]);

  const choose = (id: string | null) => {
    setOpen(false);
    onChoose(id);
  };

  const item = (id: string | null, name: string, color?: string | null) => {
    const current = id === null ? !active : active?.id === id;
    return (
      <button
        type="button"
        role="menuitemradio"
        aria-checked={current}
        class={current ? "ql-dd-item active" : "ql-dd-item"}
        onClick={() => choose(id)}
      >
        {id === null ? (
          <Icon name="folder" size={13} />
        ) : (
          <span class="ql-dd-dot" style={{ background: color || defaultCollectionColor }} />
        )}
        <span class="ql-dd-name">{name}</span>
        {current ? <Icon name="check" size={13} class="ql-dd-check" /> : null}
      </button>
    );
  };

  return (
    <div class="ql-dd-wrap" ref={wrapRef}>
      <Tooltip label="Auto-save newly copied clips into this collection">
        <button
          type="button"
          class={active ? "ql-dd-trigger has-active" : "ql-dd-trigger"}
          aria-haspopup="menu"
          aria-expanded={open}
          aria-label={`Collection: ${active ? active.name : "All Clips"}`}
          onClick={() => setOpen(!open)}
        >
          {active ? (
            <span class="ql-dd-dot" style={{ background: active.color || defaultCollectionColor }} />
          ) : (
            <Icon name="folder" size={13} />
          )}
          <span class="ql-dd-label">{active ? active.name : "All Clips"}</span>
          <Icon name="chevronDown" size={12} class={open ? "ql-dd-chev open" : "ql-dd-chev"} />
        </button>
      </Tooltip>
      {open ? (
        <div class="ql-dd-menu" role="menu" aria-label="Save & Filter Collection">
          <div class="ql-dd-header">Save &amp; Filter Collection</div>
          {item(null, "All Clips")}
          {collections.map((c) => item(c.id, c.name, c.color))}
        </div>
      ) : null}
    </div>
  );
}
