// The stand-in's HTTP plumbing: a small router over node:http, JSON answers,
// CORS for the page's origin, and bearer-token checks.

import type { IncomingMessage, ServerResponse } from "node:http";
import type { Store, UserRow } from "./store";

export interface Request {
  method: string;
  path: string;
  query: URLSearchParams;
  headers: IncomingMessage["headers"];
  /** The body parsed as JSON; undefined when it is empty or not JSON. */
  body: unknown;
  params: Record<string, string>;
}

export interface Answer {
  status: number;
  /** Sent as JSON. */
  json?: unknown;
  /** Sent as it is, instead of JSON. */
  text?: string;
  contentType?: string;
}

export type Handler = (request: Request) => Answer | Promise<Answer>;

interface Route {
  method: string;
  pattern: RegExp;
  names: string[];
  handler: Handler;
}

export class Router {
  private routes: Route[] = [];

  /** `path` may hold `:name` parts, each matching one path segment. */
  on(method: string, path: string, handler: Handler): void {
    const names: string[] = [];
    const source = path.replace(/[.*+?^${}()|[\]\\]/g, "\\$&").replace(/:(\w+)/g, (_, name: string) => {
      names.push(name);
      return "([^/]+)";
    });
    this.routes.push({ method, pattern: new RegExp(`^${source}$`), names, handler });
  }

  find(method: string, path: string): { handler: Handler; params: Record<string, string> } | "wrong-method" | null {
    let pathKnown = false;
    for (const route of this.routes) {
      const match = route.pattern.exec(path);
      if (!match) continue;
      pathKnown = true;
      if (route.method !== method) continue;
      const params: Record<string, string> = {};
      route.names.forEach((name, index) => (params[name] = decodeURIComponent(match[index + 1])));
      return { handler: route.handler, params };
    }
    return pathKnown ? "wrong-method" : null;
  }
}

export function json(status: number, value: unknown): Answer {
  return { status, json: value };
}

export function error(status: number, message: string): Answer {
  return { status, json: { error: message } };
}

/** The page's origin, and any loopback page (a test page, a browser). */
export function originAllowed(origin: string): boolean {
  return (
    origin === "quillane://localhost" ||
    /^http:\/\/(127\.0\.0\.1|localhost)(:\d+)?$/.test(origin)
  );
}

export function corsHeaders(origin: string | undefined): Record<string, string> {
  if (!origin || !originAllowed(origin)) return {};
  return {
    "Access-Control-Allow-Origin": origin,
    "Access-Control-Allow-Methods": "GET, POST, PATCH, DELETE, OPTIONS",
    "Access-Control-Allow-Headers": "Content-Type, Authorization",
    "Access-Control-Max-Age": "600",
    Vary: "Origin",
  };
}

export async function readBody(request: IncomingMessage, limitBytes = 64 * 1024 * 1024): Promise<string> {
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of request) {
    size += (chunk as Buffer).length;
    if (size > limitBytes) throw new Error("body too large");
    chunks.push(chunk as Buffer);
  }
  return Buffer.concat(chunks).toString("utf8");
}

export function parseBody(text: string): unknown {
  if (!text) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

export function send(response: ServerResponse, answer: Answer, extraHeaders: Record<string, string> = {}): void {
  const body = answer.text ?? (answer.json === undefined ? "" : JSON.stringify(answer.json));
  const type = answer.contentType ?? (answer.text === undefined ? "application/json" : "text/plain; charset=utf-8");
  response.writeHead(answer.status, { ...extraHeaders, "Content-Type": type, "Content-Length": Buffer.byteLength(body) });
  response.end(body);
}

export function bearerToken(request: Request): string | null {
  const header = request.headers.authorization;
  const match = typeof header === "string" ? /^Bearer (.+)$/.exec(header) : null;
  return match ? match[1] : null;
}

/** Wraps a handler that needs a signed-in user; answers 401 without one. */
export function authorized(store: Store, handler: (request: Request, user: UserRow) => Answer | Promise<Answer>): Handler {
  return (request) => {
    const token = bearerToken(request);
    const user = token ? store.userForAccessToken(token) : null;
    if (!user) return error(401, "Unauthorized");
    return handler(request, user);
  };
}

export function record(value: unknown): Record<string, unknown> {
  return value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}
