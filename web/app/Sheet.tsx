// A modal sheet: a tinted, blurred backdrop over the whole window holding a
// card at the bottom. A click on the backdrop (not the card) or Escape closes it.

import type { ComponentChildren } from "preact";
import { useEffect } from "preact/hooks";

export function Sheet({ label, onBackdrop, children }: {
  label: string;
  onBackdrop(): void;
  children: ComponentChildren;
}) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopImmediatePropagation();
      onBackdrop();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [onBackdrop]);
  return (
    <div
      class="sheet-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) onBackdrop();
      }}
    >
      <div class="sheet-card" role="dialog" aria-modal="true" aria-label={label}>
        {children}
      </div>
    </div>
  );
}
