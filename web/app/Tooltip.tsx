import type { ComponentChildren } from "preact";
import { useState } from "preact/hooks";

/** Shows a label next to its child while the pointer is over it or it holds the focus. */
export function Tooltip({ label, side = "bottom", children }: {
  label: string;
  side?: "bottom" | "top";
  children: ComponentChildren;
}) {
  const [open, setOpen] = useState(false);
  return (
    <span
      class="ql-tip-wrap"
      onMouseEnter={() => setOpen(true)}
      onMouseLeave={() => setOpen(false)}
      onFocusCapture={() => setOpen(true)}
      onBlurCapture={() => setOpen(false)}
    >
      {children}
      {open && label ? (
        <span class={`ql-tip-bubble ${side}`} role="tooltip">
          {label}
        </span>
      ) : null}
    </span>
  );
}
