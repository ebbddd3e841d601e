// How the picker reads the clip list: filters, counts, search, and the
// small text forms shown on a card.

import type { ClipRecord, CollectionRecord } from "../sync/types";

export type FilterId = "all" | "pinned" | "component" | "code" | "image" | "link" | "secret";

export interface FilterTab {
  id: FilterId;
  label: string;
}

/** The filters in their order on the strip and in the Tab cycle. */
export const filterTabs: readonly FilterTab[] = [
  { id: "all", label: "All" },
  { id: "pinned", label: "Pinned" },
  { id: "component", label: "UI Snips" },
  { id: "code", label: "Code" },
  { id: "image", label: "Images" },
  { id: "link", label: "Links" },
  { id: "secret", label: "Secret Vault" },
];

export function nextFilter(filter: FilterId): FilterId {
  const index = filterTabs.findIndex((tab) => tab.id === filter);
  return filterTabs[(index + 1) % filterTabs.length].id;
}

export function previousFilter(filter: FilterId): FilterId {
  const index = filterTabs.findIndex((tab) => tab.id === filter);
  return filterTabs[(index - 1 + filterTabs.length) % filterTabs.length].id;
}

export function clipTypeOf(clip: ClipRecord): string {
  return clip.clip_type || "text";
}

/**
 * A text clip in the broad sense (text, code or a link) that is not a secret:
 * the kind whose content the recognisers read, the transforms apply to and
 * the vault can take in.
 */
export function isPlainClip(clip: ClipRecord): boolean {
  const type = clipTypeOf(clip);
  return !clip.is_secret && type !== "image" && type !== "component";
}

export function passesFilter(clip: ClipRecord, filter: FilterId): boolean {
  switch (filter) {
    case "all":
      return true;
    case "pinned":
      return Boolean(clip.is_pinned);
    case "secret":
      return Boolean(clip.is_secret);
    default:
      return !clip.is_secret && clipTypeOf(clip) === filter;
  }
}

export interface FilterCounts {
  pinned: number;
  component: number;
  secret: number;
}

/** Counts over the whole list, whatever the collection and search. */
export function filterCounts(clips: readonly ClipRecord[]): FilterCounts {
  const counts = { pinned: 0, component: 0, secret: 0 };
  for (const clip of clips) {
    if (clip.is_pinned) counts.pinned++;
    if (clip.is_secret) counts.secret++;
    else if (clip.clip_type === "component") counts.component++;
  }
  return counts;
}

const searchTextCache = new WeakMap<ClipRecord, { collections: ReadonlyMap<string, CollectionRecord>; text: string }>();

/** A clip's searchable text; worked out once per clip record and collection map. */
export function clipSearchText(clip: ClipRecord, collections: ReadonlyMap<string, CollectionRecord>): string {
  const cached = searchTextCache.get(clip);
  if (cached && cached.collections === collections) return cached.text;
  const parts = [clip.content ?? "", clip.source_domain ?? "", clip.shortcut ?? "", clip.secret_label ?? "", clip.note ?? ""];
  for (const tag of clip.tags ?? []) parts.push(`#${tag}`);
  const collection = clip.collection_id ? collections.get(clip.collection_id) : undefined;
  if (collection) parts.push(collection.name);
  const text = parts.join(" ").toLowerCase();
  searchTextCache.set(clip, { collections, text });
  return text;
}

export interface VisibleQuery {
  filter: FilterId;
  search: string;
  activeCollectionId: string | null;
  collections: ReadonlyMap<string, CollectionRecord>;
}

/**
 * The clips the picker shows, in stored order: the list itself when the
 * query leaves every clip in (the usual picker, and every capture while it
 * waits hidden), so that working it out again costs nothing.
 */
export function visibleClips(clips: readonly ClipRecord[], query: VisibleQuery): readonly ClipRecord[] {
  const needle = query.search.trim().toLowerCase();
  const collection = query.filter !== "secret" ? query.activeCollectionId : null;
  if (query.filter === "all" && !needle && !collection) return clips;
  const shown: ClipRecord[] = [];
  for (const clip of clips) {
    if (collection && clip.collection_id !== collection) continue;
    if (!passesFilter(clip, query.filter)) continue;
    if (needle && !clipSearchText(clip, query.collections).includes(needle)) continue;
    shown.push(clip);
  }
  return shown;
}

// The list renders every card's time against the same `now` until the clock
// ticks; a capture then works out only the new card's, not every one again.
let timesNow = Number.NaN;
const timesAtNow = new Map<string | number, string>();

/** "just now", then whole minutes, hours and days: "5m", "3h", "2d". */
export function relativeTime(timestamp: string | number | null | undefined, now: number = Date.now()): string {
  if (timestamp === null || timestamp === undefined || timestamp === "") return "now";
  if (now !== timesNow || timesAtNow.size > 4096) {
    timesNow = now;
    timesAtNow.clear();
  }
  let text = timesAtNow.get(timestamp);
  if (text === undefined) {
    text = timeSince(timestamp, now);
    timesAtNow.set(timestamp, text);
  }
  return text;
}

function timeSince(timestamp: string | number, now: number): string {
  const text = String(timestamp);
  const time = /^\d+$/.test(text) ? Number(text) : Date.parse(text);
  if (!Number.isFinite(time)) return "now";
  const seconds = Math.max(0, Math.floor((now - time) / 1000));
  if (seconds < 60) return "just now";
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h`;
  return `${Math.floor(hours / 24)}d`;
}

export interface SourceLabel {
  text: string;
  /** The tag names an application (shown with a terminal icon). */
  isApp: boolean;
}

const desktopNames: Record<string, string> = { macos: "macOS", windows: "Windows", linux: "Linux" };

export function sourceLabel(tag: string | null | undefined): SourceLabel | null {
  if (!tag) return null;
  const lower = tag.toLowerCase();
  if (lower.startsWith("app:")) return { text: tag.slice(4), isApp: true };
  if (lower.startsWith("terminal:")) {
    const rest = tag.slice(9).trim();
    return { text: rest ? `Terminal (${rest})` : "Terminal", isApp: true };
  }
  if (lower.startsWith("desktop:")) {
    const rest = tag.slice(8).toLowerCase();
    return { text: `${desktopNames[rest] ?? rest} Desktop`, isApp: true };
  }
  return { text: tag, isApp: false };
}

/** A component's title: its content without a leading tag name. */
export function snipTitle(content: string | null | undefined): string {
  const title = (content ?? "").replace(/^<[A-Za-z][A-Za-z0-9-]*>\s*/, "").trim();
  return title || "UI Component Snip";
}

/** The one-line text of a card. */
export const secretMask = "••••••••••••";

export function collapseWhiteSpace(text: string): string {
  return text.replace(/\s+/g, " ").trim();
}
