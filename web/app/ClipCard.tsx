import { memo } from "preact/compat";
import { useRef } from "preact/hooks";
import type { CollectionRecord, ClipRecord } from "../sync/types";
import type { SnipFormat } from "./clipActions";
import { deriveClip } from "./clipDerived";
import { clipTypeOf, collapseWhiteSpace, isPlainClip, secretMask, snipTitle, sourceLabel } from "./clipView";
import { defaultCollectionColor } from "./CollectionSelector";
import { glyphClass } from "./icons";
import type { GlyphTone, IconName } from "./icons";
import { keyNames } from "./keyboard";
import type { PointerPosition } from "./pointer";
import { ErrorBoundary } from "./ErrorBoundary";

export interface ClipCardHandlers {
  onCopy(clip: ClipRecord, keepOpen: boolean): void;
  onSnip(clip: ClipRecord, format: SnipFormat): void;
  onEncrypt(clip: ClipRecord): void;
  onPin(clip: ClipRecord): void;
  onDelete(clip: ClipRecord): void;
  /** The pointer is over the card of `clip`, at `at`; the list selects it when the pointer really moved. */
  onPointerOver(clip: ClipRecord, at: PointerPosition): void;
}

const snipPills: ReadonlyArray<{ format: SnipFormat; label: string }> = [
  { format: "html", label: "HTML+CSS" },
  { format: "jsx", label: "React JSX" },
  { format: "tailwind", label: "Tailwind" },
];

export interface ClipCardProps {
  clip: ClipRecord;
  selected: boolean;
  /** Laid out and painted; a card further down waits undisplayed until the view comes near it. */
  shown: boolean;
  copied: boolean;
  dark: boolean;
  /** The collection the clip is filed in, when it is known. */
  collection: CollectionRecord | undefined;
  /** The relative time shown on the card ("just now", "5m"). */
  time: string;
  handlers: ClipCardHandlers;
}

type BodyProps = Omit<ClipCardProps, "selected" | "shown">;

/**
 * One card of the list. Its inputs say nothing about its place in the list,
 * so it renders again only when one of them changed: a capture, a search or
 * a filter that moves it leaves it alone, and a move of the selection
 * renders the two cards it leaves and reaches. Its contents render again
 * only when the clip, its look or its time changed.
 */
export const ListedClipCard = memo(function ListedClipCard({ clip, selected, shown, handlers, ...body }: ClipCardProps) {
  // A card that has never been shown holds no contents: nothing of it would
  // be laid out or painted, and a search that drops it or brings it back
  // then creates or takes down one element, not a few dozen. Once shown, its
  // contents stay while it waits again (a capture pushes the last shown card
  // down into the waiting ones), so they are not built anew.
  const built = useRef(false);
  built.current ||= shown;
  return (
    <div
      class={selected ? "clip-card selected" : shown ? "clip-card" : "clip-card waiting"}
      role="listitem"
      aria-current={selected ? "true" : undefined}
      onClick={(event) => handlers.onCopy(clip, event.shiftKey)}
      onMouseMove={(event) => handlers.onPointerOver(clip, event)}
    >
      {built.current ? (
        <ErrorBoundary fallback={<div class="clip-main"><div class="clip-content">{unreadableText}</div></div>}>
          <CardBody clip={clip} handlers={handlers} {...body} />
        </ErrorBoundary>
      ) : null}
    </div>
  );
});

/** What a card shows in place of an entry that cannot be shown. */
export const unreadableText = "This clip cannot be shown";

const CardBody = memo(ClipCardBody);

/** The icon a card's text line leads with, when it has one. */
function leadingGlyph(type: string, secret: boolean, thumb: boolean): [IconName, GlyphTone] | null {
  if (secret) return ["lock", "amber"];
  if (type === "component" && !thumb) return ["layout", "primary"];
  if (type === "code") return ["code", "muted"];
  if (type === "link") return ["link", "muted"];
  if (type === "image" && !thumb) return ["image", "muted"];
  return null;
}

function ClipCardBody({ clip, copied, dark, collection, time, handlers }: BodyProps) {
  const type = clipTypeOf(clip);
  const secret = Boolean(clip.is_secret);
  const metadata = clip.metadata ?? {};
  const { value, language } = deriveClip(clip);
  const thumb = type === "image" || type === "component" ? metadata.thumbnailBase64 || metadata.imageBase64 : undefined;
  const mono = type === "code" || value?.kind === "json";
  const text = secret
    ? `${clip.secret_label || "Encrypted Secret"} · ${secretMask}`
    : type === "component"
      ? snipTitle(clip.content)
      : collapseWhiteSpace(clip.content ?? "");
  const source = sourceLabel(clip.source_domain);
  const stop = (event: Event) => event.stopPropagation();

  // The leading icon is drawn by the line itself; a colour swatch is an element of its own.
  const swatch = value?.kind === "color" ? <span class="color-swatch" style={{ background: value.cssColor }} /> : null;
  const leading = swatch ? null : leadingGlyph(type, secret, Boolean(thumb));

  return (
    <>
      {thumb ? <img class="clip-thumb" src={thumb} alt="" draggable={false} loading="lazy" decoding="async" /> : null}
      <div class="clip-main">
        <div class={leading ? `clip-line ${glyphClass(...leading)}` : "clip-line"}>
          {swatch}
          <div class={mono ? "clip-content mono" : "clip-content"}>{text}</div>
        </div>
        {type === "component" && !secret ? (
          <div class="snip-actions">
            <button type="button" class={`snip-pill primary ${glyphClass("image")}`} onClick={(e) => { stop(e); handlers.onSnip(clip, "png"); }}>
              Copy PNG
            </button>
            {snipPills.map((pill) => (
              <button key={pill.format} type="button" class="snip-pill" onClick={(e) => { stop(e); handlers.onSnip(clip, pill.format); }}>
                {pill.label}
              </button>
            ))}
          </div>
        ) : null}
        <div class="clip-meta">
          {secret ? <span class="badge pin">{clip.secret_label || "Secret"}</span> : null}
          {secret && clip.encryption_version === "v2" ? <span class="badge e2ee">E2EE</span> : null}
          {type === "component" && !secret ? <span class="badge primary">UI Snip</span> : null}
          {language ? (
            <span
              class="badge lang dotted"
              style={{
                background: dark ? language.bgDark : language.bgLight,
                borderColor: dark ? language.borderDark : language.borderLight,
                color: dark ? language.textDark : language.textLight,
                "--dot": language.color,
              }}
            >
              {language.label}
            </span>
          ) : null}
          {clip.is_pinned && !secret ? <span class="badge pin">Pinned</span> : null}
          {clip.shortcut ? <span class="badge primary">{clip.shortcut}</span> : null}
          {value && value.kind !== "color" ? <span class="badge value">{value.kind.toUpperCase()}</span> : null}
          {collection ? (
            <span class="badge collection dotted" style={{ "--dot": collection.color || defaultCollectionColor }}>
              {collection.name}
            </span>
          ) : null}
          {source ? (
            <span class={source.isApp ? `clip-source ${glyphClass("terminal")}` : "clip-source"} title={source.text}>
              <span class="clip-source-text">{source.text}</span>
            </span>
          ) : null}
          <span class="clip-time">{time}</span>
        </div>
      </div>
      <div class="row-actions">
        <button
          type="button"
          data-tip={secret ? "Unlock & decrypt secret" : "Copy clip"}
          data-tip-side="top"
          class={`icon-btn ${copied ? glyphClass("check", "success") : secret ? glyphClass("lockOpen", "amber") : glyphClass("copy")}`}
          aria-label={secret ? "Unlock & decrypt secret" : "Copy clip"}
          onClick={(e) => { stop(e); handlers.onCopy(clip, e.shiftKey); }}
        />
        {isPlainClip(clip) ? (
          <button
            type="button"
            data-tip="Encrypt to Secret Vault (E2EE)"
            data-tip-side="top"
            class={`icon-btn ${glyphClass("lock", "amber")}`}
            aria-label="Encrypt to Secret Vault (E2EE)"
            onClick={(e) => { stop(e); handlers.onEncrypt(clip); }}
          />
        ) : null}
        <button
          type="button"
          data-tip={`${clip.is_pinned ? "Unpin clip" : "Pin clip"} (${keyNames.pin})`}
          data-tip-side="top"
          class={`${clip.is_pinned ? "icon-btn active" : "icon-btn"} ${glyphClass("pin")}`}
          aria-label={clip.is_pinned ? "Unpin clip" : "Pin clip"}
          aria-pressed={Boolean(clip.is_pinned)}
          onClick={(e) => { stop(e); handlers.onPin(clip); }}
        />
        <button
          type="button"
          data-tip={`Move to Trash (${keyNames.delete})`}
          data-tip-side="top"
          class={`icon-btn danger ${glyphClass("trash")}`}
          aria-label="Move to Trash"
          onClick={(e) => { stop(e); handlers.onDelete(clip); }}
        />
      </div>
    </>
  );
}
