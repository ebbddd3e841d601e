import type { ComponentChildren } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";

/**
 * Shows a label next to its child while the pointer is over it, or while it
 * holds a focus that came from the keyboard. A click, the pointer leaving or
 * the window hiding closes it, so no tip is left standing over the picker.
 */
export function Tooltip({ label, side = "bottom", children }: {
  label: string;
  side?: "bottom" | "top";
  children: ComponentChildren;
}) {
  const [open, setOpen] = useState(false);
  useEffect(() => {
    if (!open) return;
    const close = () => setOpen(false);
    const onVisibility = () => document.hidden && close();
    window.addEventListener("blur", close);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.removeEventListener("blur", close);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [open]);
  // A focus that follows a press of the pointer is the click's, not the keyboard's.
  const pressed = useRef(false);
  return (
    <span
      class="ql-tip-wrap"
      onMouseEnter={() => setOpen(true)}
      onMouseLeave={() => setOpen(false)}
      onPointerDown={() => {
        pressed.current = true;
        setOpen(false);
      }}
      onFocusCapture={() => {
        if (!pressed.current) setOpen(true);
        pressed.current = false;
      }}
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
