// One tooltip for every button of a list. A button names its tip with
// `data-tip` (and `data-tip-side`, "bottom" unless told); the list listens
// once for the pointer and the focus, and the one bubble is put inside the
// button it is about, so the bubble looks and sits as a Tooltip's does.
// Hundreds of cards then carry no tooltip component of their own.

import { useEffect } from "preact/hooks";

/**
 * Shows the tip of the button under the pointer, or of the button holding a
 * focus that came from the keyboard. A press, the pointer leaving, the
 * window losing focus or the document hiding closes it.
 */
export function useListTooltip(list: () => HTMLElement | null) {
  useEffect(() => {
    const root = list();
    if (!root) return;
    // A focus that follows a press of the pointer is the click's, not the keyboard's.
    const pressed = new WeakSet<Element>();
    let anchor: HTMLElement | null = null;
    let bubble: HTMLElement | null = null;
    const watch = new MutationObserver(() => {
      if (anchor && bubble) fill(anchor, bubble);
    });

    const fill = (target: HTMLElement, tip: HTMLElement) => {
      const label = target.dataset.tip ?? "";
      if (!label) return close();
      tip.className = `ql-tip-bubble ${target.dataset.tipSide === "top" ? "top" : "bottom"}`;
      if (tip.textContent !== label) tip.textContent = label;
    };
    const open = (target: HTMLElement) => {
      if (anchor === target && bubble?.parentNode === target) return;
      close();
      if (!target.dataset.tip) return;
      anchor = target;
      bubble = document.createElement("span");
      bubble.setAttribute("role", "tooltip");
      fill(target, bubble);
      if (!bubble) return;
      target.dataset.tipOpen = "";
      target.appendChild(bubble);
      watch.observe(target, { attributes: true, attributeFilter: ["data-tip", "data-tip-side"] });
    };
    function close() {
      watch.disconnect();
      if (anchor) delete anchor.dataset.tipOpen;
      bubble?.remove();
      bubble = null;
      anchor = null;
    }
    const tipOf = (node: EventTarget | null): HTMLElement | null => {
      if (!(node instanceof Element)) return null;
      const found = node.closest<HTMLElement>("[data-tip]");
      return found && root.contains(found) ? found : null;
    };
    const closeIfOn = (target: HTMLElement | null) => {
      if (target && target === anchor) close();
    };

    const onOver = (event: PointerEvent) => {
      const target = tipOf(event.target);
      if (target && target !== anchor) open(target);
    };
    const onOut = (event: PointerEvent) => {
      const target = tipOf(event.target);
      const next = event.relatedTarget;
      if (target && !(next instanceof Node && target.contains(next))) closeIfOn(target);
    };
    const onDown = (event: PointerEvent) => {
      const target = tipOf(event.target);
      if (!target) return;
      pressed.add(target);
      closeIfOn(target);
    };
    const onFocusIn = (event: FocusEvent) => {
      const target = tipOf(event.target);
      if (!target) return;
      if (pressed.has(target)) pressed.delete(target);
      else open(target);
    };
    const onFocusOut = (event: FocusEvent) => closeIfOn(tipOf(event.target));
    const onVisibility = () => document.hidden && close();

    const listeners: [EventTarget, string, (event: never) => void][] = [
      [root, "pointerover", onOver],
      [root, "pointerout", onOut],
      [root, "pointerdown", onDown],
      [root, "focusin", onFocusIn],
      [root, "focusout", onFocusOut],
      [window, "blur", close],
      [document, "visibilitychange", onVisibility],
    ];
    for (const [target, type, listener] of listeners) target.addEventListener(type, listener as EventListener);
    return () => {
      close();
      for (const [target, type, listener] of listeners) target.removeEventListener(type, listener as EventListener);
    };
  }, []);
}
