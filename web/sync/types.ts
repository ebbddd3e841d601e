// Records shared by the local clip store, the server API and the realtime
// rows. Server fields are snake case as the service sends them; the page's
// own records are camel case.

export type ClipType = "text" | "link" | "code" | "image" | "component";

/** Type-specific data of a clip. Fields the page does not know pass through unchanged. */
export interface ClipMetadata {
  imageBase64?: string;
  thumbnailBase64?: string;
  width?: number;
  height?: number;
  mimeType?: string;
  href?: string;
  sourceUrl?: string;
  secretKind?: string;
  codeLanguage?: string;
  componentHtml?: string;
  componentCss?: string;
  componentFonts?: string[];
  [field: string]: unknown;
}

/** One clip: a server row, or a local entry whose id begins with "local_". */
export interface ClipRecord {
  id: string;
  user_id: string;
  content: string;
  content_hash: string;
  source_domain: string | null;
  is_pinned: boolean;
  is_secret: boolean;
  use_count: number;
  /** Absent means text. */
  clip_type?: ClipType;
  collection_id: string | null;
  tags: string[];
  metadata: ClipMetadata | null;
  shortcut?: string;
  secret_label?: string;
  note?: string;
  /** "v2" marks an end-to-end encrypted secret. */
  encryption_version?: string;
  /** An ISO 8601 date text, or milliseconds since the epoch as digits. */
  created_at: string;
  last_copied_at: string;
  deleted_at?: string | null;
}

export interface CollectionRecord {
  id: string;
  name: string;
  /** A CSS colour text; absent is shown as #2563eb. */
  color?: string | null;
}

export interface SessionUser {
  id: string;
  email: string;
  /** Anything other than "pro" is treated as free. */
  plan_tier: "free" | "pro" | string;
  max_history_items: number;
}

/** The signed-in session, as stored in local storage. */
export interface DesktopSession {
  /** The origin that issued the session (normalised); authorised requests go there. */
  serverUrl: string;
  accessToken: string;
  /** May be empty after a browser sign-in. */
  refreshToken: string;
  /** Expiry of the access token in whole seconds since the epoch. */
  expiresAt?: number;
  user: SessionUser;
}

/** One uploaded clip. */
export interface SyncItem {
  content: string;
  content_hash: string;
  source_domain: string | null;
  copied_at: string;
  clip_type: "text" | "link" | "code" | "image";
  metadata: ClipMetadata | null;
  collection_id: string | null;
  tags: string[];
}
