// The realtime subscription to the user's clip rows, through the hosted
// service's own client library. It exists while the session has a user id
// and an origin, is set up anew when either changes, and hears of every new
// access token without being set up again.

import { RealtimeClient } from "@supabase/realtime-js";
import type { RealtimeChannel } from "@supabase/realtime-js";
import { fetchRealtimeConfig } from "./endpoints";
import type { SessionChanged } from "./session";
import type { DesktopSession } from "./types";

export interface RealtimeEvent {
  eventType: string;
  new?: Record<string, unknown>;
  old?: Record<string, unknown>;
}

export interface RealtimeHost {
  session(): DesktopSession | null;
  sessionChanged: SessionChanged;
  onChange(event: RealtimeEvent): void;
  onSubscribed(subscribed: boolean): void;
  /** Options for the client, for tests (a WebSocket for Node). */
  clientOptions?: Record<string, unknown>;
}

/** The realtime endpoint of a project address: https://x becomes wss://x/realtime/v1. */
export function realtimeEndpoint(url: string): string {
  return `${url.replace(/\/+$/, "").replace(/^http/i, "ws")}/realtime/v1`;
}

export function channelName(userId: string, nowMs: number): string {
  return `desktop-clips-realtime-${userId}-${nowMs}`;
}

interface Subscription {
  key: string;
  takenDown: boolean;
  client: RealtimeClient | null;
  channel: RealtimeChannel | null;
}

export function createRealtimeSubscription(host: RealtimeHost) {
  let current: Subscription | null = null;
  let client: RealtimeClient | null = null;
  let token: string | null = null;

  async function setUp(subscription: Subscription, session: DesktopSession): Promise<void> {
    const config = await fetchRealtimeConfig(session, host.sessionChanged);
    if (!config || subscription.takenDown) return;
    const latest = host.session();
    if (!latest?.accessToken) return;
    const created = new RealtimeClient(realtimeEndpoint(config.url), {
      params: { apikey: config.anonKey },
      ...host.clientOptions,
    });
    client = created;
    subscription.client = created;
    token = latest.accessToken;
    await created.setAuth(latest.accessToken);
    if (subscription.takenDown) return;
    const userId = latest.user.id;
    subscription.channel = created
      .channel(channelName(userId, Date.now()))
      .on(
        "postgres_changes",
        { event: "*", schema: "public", table: "clips", filter: `user_id=eq.${userId}` },
        (payload: RealtimeEvent) => host.onChange(payload),
      )
      .subscribe((status: string) => {
        if (!subscription.takenDown) host.onSubscribed(status === "SUBSCRIBED");
      });
  }

  function takeDown(): void {
    const subscription = current;
    current = null;
    host.onSubscribed(false);
    if (!subscription) return;
    subscription.takenDown = true;
    const { client: owner, channel } = subscription;
    if (owner && channel) {
      void owner.removeChannel(channel).finally(() => void owner.disconnect().catch(() => {}));
    } else if (owner) {
      void owner.disconnect().catch(() => {});
    }
    if (client === owner) {
      client = null;
      token = null;
    }
  }

  /** Follows the session: call it with every new session (null when signed out). */
  function follow(session: DesktopSession | null): void {
    const userId = session?.user?.id;
    const key = userId && session?.serverUrl ? `${userId}\n${session.serverUrl}` : null;
    if (current && current.key !== key) takeDown();
    if (key && !current) {
      const subscription: Subscription = { key, takenDown: false, client: null, channel: null };
      current = subscription;
      void setUp(subscription, session!).catch(() => {});
      return;
    }
    if (client && session?.accessToken && session.accessToken !== token) {
      token = session.accessToken;
      void client.setAuth(session.accessToken).catch(() => {});
    }
  }

  return { follow, stop: takeDown };
}

export type RealtimeSubscription = ReturnType<typeof createRealtimeSubscription>;
