// The tests' own door: accounts, sessions and rows made directly, faults
// switched on and off, tokens expired, the realtime feed dropped. Only the
// tests call these paths; the program never does.

import { error, json, record, type Router } from "../http";
import type { FaultMode } from "../faults";
import type { Realtime } from "../realtime";
import type { ServiceState } from "../state";
import type { NewClip } from "../store";

export function registerControl(router: Router, state: ServiceState, realtime: Realtime): void {
  const { store } = state;
  const userFor = (email: unknown) => (typeof email === "string" ? store.userByEmail(email) : null);

  router.on("POST", "/__control/users", (request) => {
    const body = record(request.body);
    if (typeof body.email !== "string" || typeof body.password !== "string") return error(400, "email and password");
    const existing = store.userByEmail(body.email);
    const user = existing
      ? store.user(existing.id)!
      : store.createUser(body.email, body.password, { plan_tier: typeof body.plan_tier === "string" ? body.plan_tier : "free" });
    return json(200, { user });
  });

  router.on("POST", "/__control/sessions", (request) => {
    const user = userFor(record(request.body).email);
    if (!user) return error(404, "No such user");
    return json(200, store.issueSession(user.id));
  });

  router.on("GET", "/__control/clips", (request) => {
    const user = userFor(request.query.get("email"));
    if (!user) return error(404, "No such user");
    return json(200, { clips: store.allClips(user.id) });
  });

  router.on("POST", "/__control/clips", (request) => {
    const body = record(request.body);
    const user = userFor(body.email);
    if (!user) return error(404, "No such user");
    const clip = record(body.clip) as unknown as NewClip;
    if (typeof clip.content !== "string" || typeof clip.content_hash !== "string") return error(400, "clip");
    return json(200, { clip: store.insertClip(user.id, clip) });
  });

  router.on("PATCH", "/__control/clips/:id", (request) => {
    const row = store.updateClip(request.params.id, record(request.body));
    return row ? json(200, { clip: row }) : error(404, "No such clip");
  });

  router.on("DELETE", "/__control/clips/:id", (request) =>
    store.purgeClip(request.params.id) ? json(200, { ok: true }) : error(404, "No such clip"));

  router.on("POST", "/__control/collections", (request) => {
    const body = record(request.body);
    const user = userFor(body.email);
    if (!user || typeof body.name !== "string") return error(400, "email and name");
    return json(200, { collection: store.createCollection(user.id, body.name, typeof body.color === "string" ? body.color : null) });
  });

  router.on("POST", "/__control/vault", (request) => {
    const body = record(request.body);
    const user = userFor(body.email);
    if (!user) return error(404, "No such user");
    const { email: _email, ...keys } = body;
    return json(200, store.setVaultKeys(user.id, keys));
  });

  router.on("POST", "/__control/faults", (request) => {
    const body = record(request.body);
    if (typeof body.path !== "string" || typeof body.mode !== "string") return error(400, "path and mode");
    const rule = state.faults.add({
      method: typeof body.method === "string" ? body.method : undefined,
      path: body.path,
      mode: body.mode as FaultMode,
      status: typeof body.status === "number" ? body.status : undefined,
      body: body.body,
      text: typeof body.text === "string" ? body.text : undefined,
      delayMs: typeof body.delayMs === "number" ? body.delayMs : undefined,
      count: typeof body.count === "number" ? body.count : undefined,
      times: typeof body.times === "number" ? body.times : undefined,
    });
    return json(200, { rule });
  });

  router.on("DELETE", "/__control/faults", () => {
    state.faults.clear();
    return json(200, { ok: true });
  });

  router.on("POST", "/__control/tokens/expire", (request) => {
    const body = record(request.body);
    if (typeof body.token === "string") {
      store.expireAccessToken(body.token);
      return json(200, { ok: true });
    }
    const user = body.email === undefined ? null : userFor(body.email);
    store.expireAccessTokens(user?.id);
    if (body.refresh === true) store.revokeRefreshTokens(user?.id);
    return json(200, { ok: true });
  });

  router.on("POST", "/__control/settings", (request) => {
    const body = record(request.body);
    if (typeof body.accessTokenTtlSeconds === "number") store.accessTokenTtlSeconds = body.accessTokenTtlSeconds;
    if (typeof body.requireEmailConfirmation === "boolean") state.settings.requireEmailConfirmation = body.requireEmailConfirmation;
    if (typeof body.refuseRealtime === "boolean") state.settings.refuseRealtime = body.refuseRealtime;
    return json(200, { ok: true });
  });

  router.on("POST", "/__control/realtime/drop", () => json(200, { dropped: realtime.dropAll() }));

  router.on("GET", "/__control/realtime", () => json(200, { channels: realtime.channels() }));

  router.on("GET", "/__control/requests", () => json(200, { counts: Object.fromEntries(state.requestCounts) }));

  router.on("DELETE", "/__control/requests", () => {
    state.requestCounts.clear();
    return json(200, { ok: true });
  });
}
