// The stand-in's data, in a real SQLite file: accounts, tokens, clips,
// collections and vault keys. Two program instances and a restart of the
// stand-in see the same rows. Every change of a clip row is announced to the
// listeners (the realtime feed) as INSERT, UPDATE or DELETE.

import Database from "better-sqlite3";
import { randomBytes, randomUUID, scryptSync, timingSafeEqual } from "node:crypto";

export interface UserRow {
  id: string;
  email: string;
  plan_tier: string;
  max_history_items: number;
}

export interface ClipRow {
  id: string;
  user_id: string;
  content: string;
  content_hash: string;
  source_domain: string | null;
  is_pinned: boolean;
  is_secret: boolean;
  use_count: number;
  clip_type: string;
  collection_id: string | null;
  tags: string[];
  metadata: Record<string, unknown> | null;
  shortcut: string | null;
  secret_label: string | null;
  note: string | null;
  encryption_version: string | null;
  created_at: string;
  last_copied_at: string;
  deleted_at: string | null;
}

export interface ClipChange {
  type: "INSERT" | "UPDATE" | "DELETE";
  userId: string;
  record: ClipRow | null;
  /** As the hosted database sends it by default: the primary key only. */
  oldRecord: { id: string } | null;
}

export interface VaultKeys {
  vault_e2ee_enabled: boolean;
  vault_kdf_salt: string | null;
  vault_kdf_iterations: number | null;
  vault_wrapped_key: string | null;
}

export interface IssuedSession {
  access_token: string;
  refresh_token: string;
  expires_at: number;
  user: UserRow;
}

const schema = `
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL,
  plan_tier TEXT NOT NULL DEFAULT 'free', max_history_items INTEGER NOT NULL DEFAULT 200,
  confirmed INTEGER NOT NULL DEFAULT 1,
  vault_e2ee_enabled INTEGER NOT NULL DEFAULT 0, vault_kdf_salt TEXT, vault_kdf_iterations INTEGER,
  vault_wrapped_key TEXT);
CREATE TABLE IF NOT EXISTS access_tokens (
  token TEXT PRIMARY KEY, user_id TEXT NOT NULL, expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS refresh_tokens (
  token TEXT PRIMARY KEY, user_id TEXT NOT NULL, revoked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS clips (
  seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, user_id TEXT NOT NULL,
  content TEXT NOT NULL, content_hash TEXT NOT NULL, source_domain TEXT,
  is_pinned INTEGER NOT NULL DEFAULT 0, is_secret INTEGER NOT NULL DEFAULT 0,
  use_count INTEGER NOT NULL DEFAULT 1, clip_type TEXT NOT NULL DEFAULT 'text', collection_id TEXT,
  tags TEXT NOT NULL DEFAULT '[]', metadata TEXT, shortcut TEXT, secret_label TEXT, note TEXT,
  encryption_version TEXT, created_at TEXT NOT NULL, last_copied_at TEXT NOT NULL, deleted_at TEXT);
CREATE INDEX IF NOT EXISTS clips_by_user ON clips (user_id, deleted_at);
CREATE TABLE IF NOT EXISTS collections (
  id TEXT PRIMARY KEY, user_id TEXT NOT NULL, name TEXT NOT NULL, color TEXT);
`;

function hashPassword(password: string): string {
  const salt = randomBytes(16);
  return `${salt.toString("hex")}:${scryptSync(password, salt, 32).toString("hex")}`;
}

function passwordMatches(password: string, stored: string): boolean {
  const [saltHex, hashHex] = stored.split(":");
  if (!saltHex || !hashHex) return false;
  const expected = Buffer.from(hashHex, "hex");
  const actual = scryptSync(password, Buffer.from(saltHex, "hex"), expected.length);
  return timingSafeEqual(expected, actual);
}

function token(): string {
  return randomBytes(24).toString("base64url");
}

function nowSeconds(): number {
  return Math.floor(Date.now() / 1000);
}

function toClip(row: Record<string, unknown> | undefined): ClipRow | null {
  if (!row) return null;
  return {
    id: row.id as string,
    user_id: row.user_id as string,
    content: row.content as string,
    content_hash: row.content_hash as string,
    source_domain: (row.source_domain as string | null) ?? null,
    is_pinned: row.is_pinned === 1,
    is_secret: row.is_secret === 1,
    use_count: row.use_count as number,
    clip_type: row.clip_type as string,
    collection_id: (row.collection_id as string | null) ?? null,
    tags: JSON.parse(row.tags as string) as string[],
    metadata: row.metadata ? (JSON.parse(row.metadata as string) as Record<string, unknown>) : null,
    shortcut: (row.shortcut as string | null) ?? null,
    secret_label: (row.secret_label as string | null) ?? null,
    note: (row.note as string | null) ?? null,
    encryption_version: (row.encryption_version as string | null) ?? null,
    created_at: row.created_at as string,
    last_copied_at: row.last_copied_at as string,
    deleted_at: (row.deleted_at as string | null) ?? null,
  };
}

/** Fields a new clip may be given; the rest take their defaults. */
export type NewClip = Partial<Omit<ClipRow, "id" | "user_id">> & { content: string; content_hash: string };

/** Fields a change may set. */
export type ClipPatch = Partial<
  Pick<ClipRow, "is_pinned" | "content" | "is_secret" | "secret_label" | "note" | "shortcut" | "collection_id" |
    "metadata" | "encryption_version" | "last_copied_at" | "deleted_at" | "source_domain" | "use_count">
>;

export class Store {
  readonly db: Database.Database;
  accessTokenTtlSeconds = 3600;
  private listeners = new Set<(change: ClipChange) => void>();

  constructor(path: string) {
    this.db = new Database(path);
    this.db.pragma("journal_mode = WAL");
    this.db.pragma("busy_timeout = 5000");
    this.db.exec(schema);
  }

  close(): void {
    this.db.close();
  }

  onChange(listener: (change: ClipChange) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private announce(change: ClipChange): void {
    for (const listener of this.listeners) listener(change);
  }

  // --- accounts and tokens ------------------------------------------------

  createUser(email: string, password: string, options: { plan_tier?: string; confirmed?: boolean } = {}): UserRow {
    const id = randomUUID();
    this.db
      .prepare("INSERT INTO users (id, email, password_hash, plan_tier, confirmed) VALUES (?, ?, ?, ?, ?)")
      .run(id, email.toLowerCase(), hashPassword(password), options.plan_tier ?? "free", options.confirmed === false ? 0 : 1);
    return this.user(id)!;
  }

  user(id: string): UserRow | null {
    const row = this.db
      .prepare("SELECT id, email, plan_tier, max_history_items FROM users WHERE id = ?")
      .get(id) as UserRow | undefined;
    return row ?? null;
  }

  userByEmail(email: string): (UserRow & { password_hash: string; confirmed: number }) | null {
    const row = this.db
      .prepare("SELECT id, email, plan_tier, max_history_items, password_hash, confirmed FROM users WHERE email = ?")
      .get(email.toLowerCase()) as (UserRow & { password_hash: string; confirmed: number }) | undefined;
    return row ?? null;
  }

  /** The account for these credentials, or null. */
  authenticate(email: string, password: string): UserRow | null {
    const row = this.userByEmail(email);
    if (!row || !passwordMatches(password, row.password_hash)) return null;
    return this.user(row.id);
  }

  issueSession(userId: string): IssuedSession {
    const access = token();
    const refresh = token();
    const expiresAt = nowSeconds() + this.accessTokenTtlSeconds;
    this.db.prepare("INSERT INTO access_tokens (token, user_id, expires_at) VALUES (?, ?, ?)").run(access, userId, expiresAt);
    this.db.prepare("INSERT INTO refresh_tokens (token, user_id) VALUES (?, ?)").run(refresh, userId);
    return { access_token: access, refresh_token: refresh, expires_at: expiresAt, user: this.user(userId)! };
  }

  /** Rotates a refresh token: the old one stops working. Null when it is unknown or used. */
  refresh(refreshToken: string): IssuedSession | null {
    const row = this.db
      .prepare("SELECT user_id FROM refresh_tokens WHERE token = ? AND revoked = 0")
      .get(refreshToken) as { user_id: string } | undefined;
    if (!row) return null;
    this.db.prepare("UPDATE refresh_tokens SET revoked = 1 WHERE token = ?").run(refreshToken);
    return this.issueSession(row.user_id);
  }

  /** The user whose unexpired access token this is, or null. */
  userForAccessToken(accessToken: string): UserRow | null {
    const row = this.db
      .prepare("SELECT user_id, expires_at FROM access_tokens WHERE token = ?")
      .get(accessToken) as { user_id: string; expires_at: number } | undefined;
    if (!row || row.expires_at <= nowSeconds()) return null;
    return this.user(row.user_id);
  }

  /** Makes every access token (of one user, or of all) expire now. */
  expireAccessTokens(userId?: string): void {
    const past = nowSeconds() - 1;
    if (userId) this.db.prepare("UPDATE access_tokens SET expires_at = ? WHERE user_id = ?").run(past, userId);
    else this.db.prepare("UPDATE access_tokens SET expires_at = ?").run(past);
  }

  /** Makes one access token expire now. */
  expireAccessToken(accessToken: string): void {
    this.db.prepare("UPDATE access_tokens SET expires_at = ? WHERE token = ?").run(nowSeconds() - 1, accessToken);
  }

  revokeRefreshTokens(userId?: string): void {
    if (userId) this.db.prepare("UPDATE refresh_tokens SET revoked = 1 WHERE user_id = ?").run(userId);
    else this.db.prepare("UPDATE refresh_tokens SET revoked = 1").run();
  }

  // --- clips --------------------------------------------------------------

  clip(id: string): ClipRow | null {
    return toClip(this.db.prepare("SELECT * FROM clips WHERE id = ?").get(id) as Record<string, unknown> | undefined);
  }

  /** The user's clips outside the trash, in listing order: pinned first, newest first. */
  listClips(userId: string, limit: number): ClipRow[] {
    const rows = this.db
      .prepare(
        "SELECT * FROM clips WHERE user_id = ? AND deleted_at IS NULL " +
          "ORDER BY is_pinned DESC, last_copied_at DESC, seq DESC LIMIT ?",
      )
      .all(userId, limit) as Record<string, unknown>[];
    return rows.map((row) => toClip(row)!);
  }

  /** Every row of the user, the trash included, oldest first. */
  allClips(userId: string): ClipRow[] {
    const rows = this.db.prepare("SELECT * FROM clips WHERE user_id = ? ORDER BY seq").all(userId) as Record<string, unknown>[];
    return rows.map((row) => toClip(row)!);
  }

  liveClipByHash(userId: string, contentHash: string): ClipRow | null {
    return toClip(
      this.db
        .prepare("SELECT * FROM clips WHERE user_id = ? AND content_hash = ? AND deleted_at IS NULL ORDER BY seq DESC")
        .get(userId, contentHash) as Record<string, unknown> | undefined,
    );
  }

  insertClip(userId: string, clip: NewClip): ClipRow {
    const now = new Date().toISOString();
    const id = randomUUID();
    this.db
      .prepare(
        `INSERT INTO clips (id, user_id, content, content_hash, source_domain, is_pinned, is_secret, use_count,
           clip_type, collection_id, tags, metadata, shortcut, secret_label, note, encryption_version,
           created_at, last_copied_at, deleted_at)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      )
      .run(
        id, userId, clip.content, clip.content_hash, clip.source_domain ?? null, clip.is_pinned ? 1 : 0,
        clip.is_secret ? 1 : 0, clip.use_count ?? 1, clip.clip_type ?? "text", clip.collection_id ?? null,
        JSON.stringify(clip.tags ?? []), clip.metadata ? JSON.stringify(clip.metadata) : null, clip.shortcut ?? null,
        clip.secret_label ?? null, clip.note ?? null, clip.encryption_version ?? null, clip.created_at ?? now,
        clip.last_copied_at ?? clip.created_at ?? now, clip.deleted_at ?? null,
      );
    const row = this.clip(id)!;
    this.announce({ type: "INSERT", userId, record: row, oldRecord: null });
    return row;
  }

  updateClip(id: string, patch: ClipPatch): ClipRow | null {
    const columns: string[] = [];
    const values: unknown[] = [];
    for (const [key, value] of Object.entries(patch)) {
      if (value === undefined) continue;
      columns.push(`${key} = ?`);
      if (typeof value === "boolean") values.push(value ? 1 : 0);
      else if (key === "metadata") values.push(value === null ? null : JSON.stringify(value));
      else values.push(value);
    }
    if (columns.length === 0) return this.clip(id);
    this.db.prepare(`UPDATE clips SET ${columns.join(", ")} WHERE id = ?`).run(...values, id);
    const row = this.clip(id);
    if (row) this.announce({ type: "UPDATE", userId: row.user_id, record: row, oldRecord: { id } });
    return row;
  }

  /** Removes the row for good (not to the trash). */
  purgeClip(id: string): boolean {
    const row = this.clip(id);
    if (!row) return false;
    this.db.prepare("DELETE FROM clips WHERE id = ?").run(id);
    this.announce({ type: "DELETE", userId: row.user_id, record: null, oldRecord: { id } });
    return true;
  }

  // --- collections and vault ---------------------------------------------

  listCollections(userId: string): Array<{ id: string; name: string; color: string | null }> {
    return this.db
      .prepare("SELECT id, name, color FROM collections WHERE user_id = ? ORDER BY rowid")
      .all(userId) as Array<{ id: string; name: string; color: string | null }>;
  }

  createCollection(userId: string, name: string, color: string | null): { id: string; name: string; color: string | null } {
    const id = randomUUID();
    this.db.prepare("INSERT INTO collections (id, user_id, name, color) VALUES (?, ?, ?, ?)").run(id, userId, name, color);
    return { id, name, color };
  }

  vaultKeys(userId: string): VaultKeys {
    const row = this.db
      .prepare("SELECT vault_e2ee_enabled, vault_kdf_salt, vault_kdf_iterations, vault_wrapped_key FROM users WHERE id = ?")
      .get(userId) as Record<string, unknown>;
    return {
      vault_e2ee_enabled: row.vault_e2ee_enabled === 1,
      vault_kdf_salt: (row.vault_kdf_salt as string | null) ?? null,
      vault_kdf_iterations: (row.vault_kdf_iterations as number | null) ?? null,
      vault_wrapped_key: (row.vault_wrapped_key as string | null) ?? null,
    };
  }

  setVaultKeys(userId: string, keys: Partial<VaultKeys>): VaultKeys {
    const current = this.vaultKeys(userId);
    const next = { ...current, ...keys };
    this.db
      .prepare(
        "UPDATE users SET vault_e2ee_enabled = ?, vault_kdf_salt = ?, vault_kdf_iterations = ?, vault_wrapped_key = ? WHERE id = ?",
      )
      .run(next.vault_e2ee_enabled ? 1 : 0, next.vault_kdf_salt, next.vault_kdf_iterations, next.vault_wrapped_key, userId);
    return this.vaultKeys(userId);
  }
}
