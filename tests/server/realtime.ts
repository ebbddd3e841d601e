// The realtime feed, speaking the Phoenix channel protocol (serializer 2.0.0:
// every frame a JSON array [join_ref, ref, topic, event, payload]) as the
// hosted service does for postgres-changes subscriptions:
//
// - the socket is opened at /realtime/v1/websocket?apikey=<anon key>&vsn=2.0.0;
// - "heartbeat" on topic "phoenix" is answered with a "phx_reply" of status ok;
// - "phx_join" carries config.postgres_changes (event, schema, table, filter)
//   and access_token; the reply gives each filter an id, or an error for a
//   missing or expired token;
// - "access_token" replaces the channel's token; "phx_leave" ends it;
// - each change of a row the channel may see arrives as "postgres_changes"
//   with ids and data { schema, table, commit_timestamp, type, columns,
//   record, old_record, errors };
// - a channel whose token has expired gets a system error and "phx_close".
// A user's rows reach only channels whose token is that user's, filtered by
// "user_id=eq.<id>".

import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";
import { WebSocketServer, type WebSocket } from "ws";
import type { ServiceState } from "./state";
import type { ClipChange, ClipRow } from "./store";

export const realtimePath = "/realtime/v1/websocket";

type Frame = [string | null, string | null, string, string, unknown];

interface PostgresFilter {
  id: number;
  event: string;
  schema: string;
  table: string;
  filter?: string;
}

interface Channel {
  socket: WebSocket;
  topic: string;
  joinRef: string | null;
  accessToken: string;
  userId: string;
  filters: PostgresFilter[];
}

const columns = [
  { name: "id", type: "uuid" },
  { name: "user_id", type: "uuid" },
  { name: "content", type: "text" },
  { name: "content_hash", type: "text" },
  { name: "source_domain", type: "text" },
  { name: "is_pinned", type: "bool" },
  { name: "is_secret", type: "bool" },
  { name: "use_count", type: "int4" },
  { name: "clip_type", type: "text" },
  { name: "collection_id", type: "uuid" },
  { name: "tags", type: "_text" },
  { name: "metadata", type: "jsonb" },
  { name: "shortcut", type: "text" },
  { name: "secret_label", type: "text" },
  { name: "note", type: "text" },
  { name: "encryption_version", type: "text" },
  { name: "created_at", type: "timestamptz" },
  { name: "last_copied_at", type: "timestamptz" },
  { name: "deleted_at", type: "timestamptz" },
];

function record(value: unknown): Record<string, unknown> {
  return value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

export class Realtime {
  private server = new WebSocketServer({ noServer: true });
  private open = new Set<WebSocket>();
  private joined: Channel[] = [];
  private nextFilterId = 1000;

  constructor(private state: ServiceState) {
    state.store.onChange((change) => this.deliver(change));
  }

  /** Takes over an HTTP upgrade to the realtime path. */
  upgrade(request: IncomingMessage, socket: Duplex, head: Buffer): void {
    const url = new URL(request.url ?? "/", "http://stand-in");
    if (this.state.settings.refuseRealtime) {
      socket.end("HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    if (url.searchParams.get("apikey") !== this.state.anonKey) {
      socket.end("HTTP/1.1 401 Unauthorized\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    this.server.handleUpgrade(request, socket, head, (ws) => this.accept(ws));
  }

  /** Closes every open socket as a broken network would; returns how many. */
  dropAll(): number {
    const count = this.open.size;
    for (const ws of this.open) ws.terminate();
    this.open.clear();
    this.joined = [];
    return count;
  }

  channels(): Array<{ topic: string; userId: string; accessToken: string; filters: PostgresFilter[] }> {
    return this.joined.map(({ topic, userId, accessToken, filters }) => ({ topic, userId, accessToken, filters }));
  }

  close(): void {
    this.dropAll();
    this.server.close();
  }

  private accept(ws: WebSocket): void {
    this.open.add(ws);
    ws.on("message", (data) => this.receive(ws, data.toString()));
    ws.on("close", () => {
      this.open.delete(ws);
      this.joined = this.joined.filter((channel) => channel.socket !== ws);
    });
    ws.on("error", () => ws.terminate());
  }

  private send(ws: WebSocket, frame: Frame): void {
    if (ws.readyState === ws.OPEN) ws.send(JSON.stringify(frame));
  }

  private reply(ws: WebSocket, frame: Frame, status: "ok" | "error", response: unknown): void {
    const [joinRef, ref, topic] = frame;
    this.send(ws, [joinRef, ref, topic, "phx_reply", { status, response }]);
  }

  private receive(ws: WebSocket, text: string): void {
    let frame: Frame;
    try {
      const parsed = JSON.parse(text) as unknown;
      if (!Array.isArray(parsed) || parsed.length !== 5) return;
      frame = parsed as Frame;
    } catch {
      return;
    }
    const [joinRef, , topic, event, payload] = frame;
    if (topic === "phoenix" && event === "heartbeat") return this.reply(ws, frame, "ok", {});

    if (event === "phx_join") {
      const body = record(payload);
      const config = record(body.config);
      const token = typeof body.access_token === "string" ? body.access_token : "";
      const user = token ? this.state.store.userForAccessToken(token) : null;
      if (!user) return this.reply(ws, frame, "error", { reason: "Invalid or expired access token" });
      const wanted = Array.isArray(config.postgres_changes) ? config.postgres_changes : [];
      const filters: PostgresFilter[] = wanted.map((entry) => {
        const filter = record(entry);
        return {
          id: this.nextFilterId++,
          event: String(filter.event ?? "*"),
          schema: String(filter.schema ?? ""),
          table: String(filter.table ?? ""),
          ...(typeof filter.filter === "string" ? { filter: filter.filter } : {}),
        };
      });
      this.joined = this.joined.filter((channel) => !(channel.socket === ws && channel.topic === topic));
      this.joined.push({ socket: ws, topic, joinRef, accessToken: token, userId: user.id, filters });
      this.reply(ws, frame, "ok", { postgres_changes: filters });
      this.send(ws, [joinRef, null, topic, "system", {
        channel: topic.replace(/^realtime:/, ""),
        extension: "postgres_changes",
        message: "Subscribed to PostgreSQL",
        status: "ok",
      }]);
      return;
    }

    const channel = this.joined.find((c) => c.socket === ws && c.topic === topic);
    if (event === "access_token") {
      const token = record(payload).access_token;
      const user = typeof token === "string" ? this.state.store.userForAccessToken(token) : null;
      if (channel && user && user.id === channel.userId) channel.accessToken = token as string;
      return this.reply(ws, frame, "ok", {});
    }
    if (event === "phx_leave") {
      this.joined = this.joined.filter((c) => c !== channel);
      return this.reply(ws, frame, "ok", {});
    }
    this.reply(ws, frame, "ok", {});
  }

  private deliver(change: ClipChange): void {
    const row = change.record;
    for (const channel of [...this.joined]) {
      if (channel.userId !== change.userId) continue;
      if (!this.state.store.userForAccessToken(channel.accessToken)) {
        this.expire(channel);
        continue;
      }
      const ids = channel.filters.filter((filter) => matches(filter, change, row)).map((filter) => filter.id);
      if (ids.length === 0) continue;
      this.send(channel.socket, [null, null, channel.topic, "postgres_changes", {
        ids,
        data: {
          schema: "public",
          table: "clips",
          commit_timestamp: new Date().toISOString(),
          type: change.type,
          columns,
          record: row ?? {},
          old_record: change.oldRecord ?? {},
          errors: null,
        },
      }]);
    }
  }

  private expire(channel: Channel): void {
    this.send(channel.socket, [channel.joinRef, null, channel.topic, "system", {
      channel: channel.topic.replace(/^realtime:/, ""),
      extension: "system",
      message: "Token has expired",
      status: "error",
    }]);
    this.send(channel.socket, [channel.joinRef, null, channel.topic, "phx_close", {}]);
    this.joined = this.joined.filter((c) => c !== channel);
  }
}

function matches(filter: PostgresFilter, change: ClipChange, row: ClipRow | null): boolean {
  if (filter.schema !== "public" && filter.schema !== "*") return false;
  if (filter.table !== "clips" && filter.table !== "*" && filter.table !== "") return false;
  if (filter.event !== "*" && filter.event !== change.type) return false;
  if (!filter.filter) return true;
  const match = /^user_id=eq\.(.+)$/.exec(filter.filter);
  if (!match) return false;
  // A DELETE carries only the key; the row belonged to the channel's user.
  return row ? row.user_id === match[1] : change.userId === match[1];
}
