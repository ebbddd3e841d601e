// The stand-in service: HTTP API and realtime feed on one loopback port.

import { createServer, type Server } from "node:http";
import type { Socket } from "node:net";
import { Faults, generatedClips } from "./faults";
import { Router, bearerToken, corsHeaders, error, originAllowed, parseBody, readBody, send } from "./http";
import { Realtime, realtimePath } from "./realtime";
import { registerAccount } from "./routes/account";
import { registerAuth } from "./routes/auth";
import { registerClips } from "./routes/clips";
import { registerControl } from "./routes/control";
import { registerDesktopAuth } from "./routes/desktopAuth";
import { registerVaultSetup } from "./routes/vaultSetup";
import type { ServiceState } from "./state";
import { Store } from "./store";

export interface ServiceOptions {
  /** The SQLite file; ":memory:" for a database of this run only. */
  dbPath: string;
  /** 0 picks a free port. */
  port?: number;
  host?: string;
}

export interface RunningService {
  origin: string;
  port: number;
  state: ServiceState;
  close(): Promise<void>;
}

export async function startService(options: ServiceOptions): Promise<RunningService> {
  const host = options.host ?? "127.0.0.1";
  let origin = "";
  const state: ServiceState = {
    store: new Store(options.dbPath),
    faults: new Faults(),
    settings: { requireEmailConfirmation: false, refuseRealtime: false },
    anonKey: "stand-in-anon-key",
    origin: () => origin,
    requestCounts: new Map(),
  };
  const realtime = new Realtime(state);
  const router = new Router();
  registerAuth(router, state);
  registerClips(router, state);
  registerAccount(router, state);
  registerControl(router, state, realtime);
  registerDesktopAuth(router, state);
  registerVaultSetup(router, state);

  const connections = new Set<Socket>();
  const server: Server = createServer(async (request, response) => {
    const url = new URL(request.url ?? "/", "http://stand-in");
    const method = request.method ?? "GET";
    const requestOrigin = typeof request.headers.origin === "string" ? request.headers.origin : undefined;
    const cors = corsHeaders(requestOrigin);
    if (method === "OPTIONS") {
      response.writeHead(requestOrigin && originAllowed(requestOrigin) ? 204 : 403, cors);
      response.end();
      return;
    }
    // A browser sends requests of other origins too; it only hides the answer.
    if (requestOrigin && !originAllowed(requestOrigin)) {
      send(response, error(403, "Origin not allowed"));
      return;
    }
    const isControl = url.pathname.startsWith("/__control/");
    if (!isControl) {
      const key = `${method} ${url.pathname}`;
      state.requestCounts.set(key, (state.requestCounts.get(key) ?? 0) + 1);
    }

    let text: string;
    try {
      text = await readBody(request);
    } catch {
      send(response, error(413, "Body too large"), cors);
      return;
    }

    const fault = isControl ? null : state.faults.take(method, url.pathname);
    if (fault) {
      switch (fault.mode) {
        case "never":
          return;
        case "drop":
          request.socket.destroy();
          return;
        case "slow":
          await new Promise((resolve) => setTimeout(resolve, fault.delayMs ?? 5_000));
          break;
        case "status":
          send(response, fault.text !== undefined
            ? { status: fault.status ?? 500, text: fault.text }
            : { status: fault.status ?? 500, json: fault.body ?? { error: "Injected failure" } }, cors);
          return;
        case "non-json":
          send(response, { status: fault.status ?? 200, text: fault.text ?? "<html><body>Bad gateway</body></html>",
            contentType: "text/html" }, cors);
          return;
        case "missing-fields":
          send(response, { status: fault.status ?? 200, json: {} }, cors);
          return;
        case "many-clips": {
          const token = bearerToken({ headers: request.headers } as never);
          const user = token ? state.store.userForAccessToken(token) : null;
          send(response, { status: 200, json: { clips: generatedClips(user?.id ?? "unknown", fault.count ?? 10_000) } }, cors);
          return;
        }
      }
    }

    const found = router.find(method, url.pathname);
    if (found === null) {
      send(response, error(404, "Not found"), cors);
      return;
    }
    if (found === "wrong-method") {
      send(response, error(405, "Method not allowed"), cors);
      return;
    }
    try {
      const answer = await found.handler({
        method, path: url.pathname, query: url.searchParams, headers: request.headers,
        body: parseBody(text), params: found.params,
      });
      send(response, answer, cors);
    } catch (failure) {
      send(response, error(500, failure instanceof Error ? failure.message : "Internal error"), cors);
    }
  });

  server.on("connection", (socket) => {
    connections.add(socket);
    socket.on("close", () => connections.delete(socket));
  });
  server.on("upgrade", (request, socket, head) => {
    const url = new URL(request.url ?? "/", "http://stand-in");
    if (url.pathname !== realtimePath) {
      socket.end("HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    realtime.upgrade(request, socket, head);
  });

  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(options.port ?? 0, host, () => resolve());
  });
  const address = server.address();
  const port = typeof address === "object" && address ? address.port : 0;
  origin = `http://${host}:${port}`;

  return {
    origin,
    port,
    state,
    close: async () => {
      realtime.close();
      for (const socket of connections) socket.destroy();
      await new Promise<void>((resolve) => server.close(() => resolve()));
      state.store.close();
    },
  };
}
