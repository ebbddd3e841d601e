// One HTTP exchange with the service, body included, under a time limit: a
// request that never answers (a half-open connection, a stalled proxy) is
// aborted and raised like any other network failure, so nothing that waits
// for it, such as the single sync in flight, can wait forever.

/** How long one request, its answer's body included, may take. */
export const requestTimeLimitMs = 30_000;

export const timedOutMessage = "The server did not answer in time";

export interface ApiResponse {
  status: number;
  /** A status in 200..299. */
  ok: boolean;
  text: string;
}

export interface RequestOptions {
  method?: string;
  /** Sent as JSON text. */
  body?: unknown;
  headers?: Record<string, string>;
}

export async function sendRequest(url: string, options: RequestOptions = {}): Promise<ApiResponse> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), requestTimeLimitMs);
  try {
    const response = await fetch(url, {
      method: options.method ?? "GET",
      headers: options.headers,
      body: options.body === undefined ? undefined : JSON.stringify(options.body),
      signal: controller.signal,
    });
    const text = await response.text();
    return { status: response.status, ok: response.status >= 200 && response.status <= 299, text };
  } catch (error) {
    if (controller.signal.aborted) throw new Error(timedOutMessage);
    throw error;
  } finally {
    clearTimeout(timer);
  }
}

/** The body as JSON, or undefined when it is not JSON. */
export function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** The body as a JSON object; anything else counts as an empty object. */
export function jsonObject(text: string): Record<string, unknown> {
  const value = parseJson(text);
  return value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

/** A raised failure's message, or the fallback when it has none. */
export function failureMessage(error: unknown, fallback: string): string {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return message || fallback;
}

/** A text field of a body, or undefined. */
export function textField(body: Record<string, unknown>, name: string): string | undefined {
  const value = body[name];
  return typeof value === "string" && value ? value : undefined;
}
