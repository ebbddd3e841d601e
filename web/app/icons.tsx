// Small stroked line icons drawn on a 24 by 24 grid. Decorative: the control
// that holds one carries the accessible name.
//
// Each shape is drawn once, as an image the engine keeps, and shown through
// an element's mask in the colour of its text: a list of a few hundred cards
// holds a thousand icons, and a thousand inline SVG trees cost the webview
// about 14 MB where plain masked elements cost almost nothing.

import type { JSX } from "preact";

/** The inner markup of each icon, stroked in a 24 by 24 view box. */
export const iconShapes = {
  search: '<circle cx="11" cy="11" r="7" /><path d="M20 20l-3.5-3.5" />',
  x: '<path d="M6 6l12 12M18 6L6 18" />',
  pause: '<path d="M9 5v14M15 5v14" />',
  play: '<path d="M7 5l12 7-12 7z" />',
  refresh: '<path d="M20 11a8 8 0 0 0-14.6-4.5L4 8" /><path d="M4 4v4h4" /><path d="M4 13a8 8 0 0 0 14.6 4.5L20 16" /><path d="M20 20v-4h-4" />',
  sun: '<circle cx="12" cy="12" r="4" /><path d="M12 2v2M12 20v2M4.9 4.9l1.4 1.4M17.7 17.7l1.4 1.4M2 12h2M20 12h2M4.9 19.1l1.4-1.4M17.7 6.3l1.4-1.4" />',
  moon: '<path d="M20 14.5A8 8 0 1 1 9.5 4a6.5 6.5 0 0 0 10.5 10.5z" />',
  external: '<path d="M14 4h6v6" /><path d="M20 4l-9 9" /><path d="M18 14v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V7a1 1 0 0 1 1-1h5" />',
  gear: '<path d="M19.0 10.4L21.5 10.8L21.5 13.2L19.0 13.6L18.1 15.9L19.6 17.9L17.9 19.6L15.9 18.1L13.6 19.0L13.2 21.5L10.8 21.5L10.4 19.0L8.1 18.1L6.1 19.6L4.4 17.9L5.9 15.9L5.0 13.6L2.5 13.2L2.5 10.8L5.0 10.4L5.9 8.1L4.4 6.1L6.1 4.4L8.1 5.9L10.4 5.0L10.8 2.5L13.2 2.5L13.6 5.0L15.9 5.9L17.9 4.4L19.6 6.1L18.1 8.1Z" /><circle cx="12" cy="12" r="3" />',
  minimize: '<path d="M5 12h14" />',
  copy: '<rect x="8" y="8" width="12" height="12" rx="2" /><path d="M16 8V6a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h2" />',
  check: '<path d="M5 12.5l4.5 4.5L19 7.5" />',
  pin: '<path d="M12 17v5" /><path d="M8 3h8l-1 6 3 4v2H6v-2l3-4z" />',
  trash: '<path d="M4 7h16" /><path d="M9 7V4h6v3" /><path d="M6 7l1 13h10l1-13" /><path d="M10 11v5M14 11v5" />',
  lock: '<rect x="5" y="11" width="14" height="10" rx="2" /><path d="M8 11V7a4 4 0 0 1 8 0v4" />',
  lockOpen: '<rect x="5" y="11" width="14" height="10" rx="2" /><path d="M8 11V7a4 4 0 0 1 7.5-2" />',
  terminal: '<path d="M4 17l6-5-6-5" /><path d="M12 19h8" />',
  code: '<path d="M9 7l-5 5 5 5M15 7l5 5-5 5" />',
  link: '<path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1" /><path d="M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1" />',
  image: '<rect x="3" y="4" width="18" height="16" rx="2" /><circle cx="9" cy="10" r="2" /><path d="M21 16l-5-5-9 9" />',
  layout: '<rect x="3" y="3" width="18" height="7" rx="1.5" /><rect x="3" y="14" width="8" height="7" rx="1.5" /><rect x="15" y="14" width="6" height="7" rx="1.5" />',
  folder: '<path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z" />',
  chevronDown: '<path d="M6 9l6 6 6-6" />',
  shieldCheck: '<path d="M12 3l8 3v6c0 5-3.5 8-8 9-4.5-1-8-4-8-9V6z" /><path d="M8.5 12l2.5 2.5 4.5-5" />',
  logOut: '<path d="M9 21H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h4" /><path d="M16 17l5-5-5-5" /><path d="M21 12H9" />',
  eye: '<path d="M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12z" /><circle cx="12" cy="12" r="3" />',
  eyeOff: '<path d="M10.6 5.1A10 10 0 0 1 12 5c6.5 0 10 7 10 7a17 17 0 0 1-2.9 3.8" /><path d="M6.6 6.6A17 17 0 0 0 2 12s3.5 7 10 7a9.7 9.7 0 0 0 5.4-1.6" /><path d="M9.9 9.9a3 3 0 0 0 4.2 4.2" /><path d="M3 3l18 18" />',
  key: '<circle cx="7.5" cy="15.5" r="4.5" /><path d="M10.7 12.3L21 2" /><path d="M16 7l3 3" /><path d="M18.5 4.5l2 2" />',
  loader: '<path d="M21 12a9 9 0 1 1-6.2-8.6" />',
} satisfies Record<string, string>;

export type IconName = keyof typeof iconShapes;

/** The SVG document of one shape, as the mask draws it. */
export function iconDocument(name: IconName): string {
  return (
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="#000" stroke-width="2" ' +
    `stroke-linecap="round" stroke-linejoin="round">${iconShapes[name]}</svg>`
  );
}

function iconRules(): string {
  const rules = [
    ".icon,.glyph::before{background-color:currentColor;-webkit-mask-repeat:no-repeat;mask-repeat:no-repeat;" +
      "-webkit-mask-size:100% 100%;mask-size:100% 100%}",
    '.glyph::before{content:"";flex:none;display:block;width:15px;height:15px}',
  ];
  for (const name of Object.keys(iconShapes) as IconName[]) {
    const image = `url("data:image/svg+xml,${encodeURIComponent(iconDocument(name))}")`;
    rules.push(`.icon-${name},.glyph-${name}::before{-webkit-mask-image:${image};mask-image:${image}}`);
  }
  return rules.join("\n");
}

/** The shapes' style sheet, added to the document once. */
function installIconRules(): void {
  if (typeof document === "undefined" || document.getElementById("icon-shapes")) return;
  const sheet = document.createElement("style");
  sheet.id = "icon-shapes";
  sheet.textContent = iconRules();
  document.head.appendChild(sheet);
}

installIconRules();

export function Icon({ name, size = 15, class: className, style }: {
  name: IconName;
  size?: number;
  class?: string;
  style?: JSX.CSSProperties;
}) {
  return (
    <span
      class={className ? `icon icon-${name} ${className}` : `icon icon-${name}`}
      style={{ width: `${size}px`, height: `${size}px`, ...style }}
      aria-hidden="true"
    />
  );
}

/** The colours an icon takes apart from its text's. */
export type GlyphTone = "amber" | "primary" | "success" | "muted";

/**
 * The classes that draw an icon before an element's own contents, as an
 * `Icon` first inside it would (a tone colours the icon alone; the style
 * sheet sizes it where it is used): a card of the list, of which there are
 * hundreds, then holds its icons without an element for each.
 */
export function glyphClass(name: IconName, tone?: GlyphTone): string {
  return tone ? `glyph glyph-${name} glyph-tone-${tone}` : `glyph glyph-${name}`;
}

/** The product's mark. */
export function Logo() {
  return (
    <svg class="logo" width="24" height="24" viewBox="4 3 24 26" aria-hidden="true" focusable="false">
      <rect x="5" y="4" width="18" height="22" rx="4" fill="#1E40AF" />
      <rect x="9" y="7" width="18" height="21" rx="4" fill="#2563EB" />
      <path d="M14 13L18.5 17.5L14 22" fill="none" stroke="#FFFFFF" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round" />
    </svg>
  );
}
