// What a full sync of 150 server clips costs the page's script: the sync
// engine runs against the stand-in service in a child process, so this
// process's CPU time is the client's alone (requests, JSON, merges, the
// stored list). Run with tsx (bench/sync/run.sh cost).

import { spawn } from "node:child_process";
import { once } from "node:events";
import { resolve } from "node:path";
import { createInterface } from "node:readline";
import { saveLocalClips } from "../../web/app/historyStore";
import { createSyncEngine } from "../../web/sync/engine";
import { saveSession } from "../../web/sync/sessionStore";
import type { ClipRecord, DesktopSession } from "../../web/sync/types";
import { MemoryStorage } from "../../web/sync/testing/standIn";

const serverDir = resolve(import.meta.dirname, "../../tests/server");
const rounds = 30;
const serverClips = 150;

async function startService(): Promise<{ origin: string; stop(): void }> {
  const child = spawn(resolve(serverDir, "node_modules/.bin/tsx"), ["main.ts", "--db", ":memory:"], {
    cwd: serverDir,
    stdio: ["ignore", "pipe", "inherit"],
  });
  const [line] = (await once(createInterface({ input: child.stdout! }), "line")) as [string];
  return { origin: JSON.parse(line).origin, stop: () => child.kill("SIGTERM") };
}

async function control(origin: string, method: string, path: string, body?: unknown): Promise<any> {
  const answer = await fetch(`${origin}/__control/${path}`, { method, body: body === undefined ? undefined : JSON.stringify(body) });
  return answer.json();
}

function percentile(sorted: number[], p: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

const service = await startService();
try {
  Object.defineProperty(globalThis, "localStorage", { value: new MemoryStorage(), configurable: true });
  const email = "bench@example.test";
  await control(service.origin, "POST", "users", { email, password: "pw" });
  const issued = await control(service.origin, "POST", "sessions", { email });
  for (let n = 0; n < serverClips; n++) {
    await control(service.origin, "POST", "clips", {
      email,
      clip: {
        content: `A clip of some length, number ${n}: ${"lorem ipsum dolor sit amet ".repeat(6)}`,
        content_hash: n.toString(16).padStart(64, "0"),
        source_domain: "app:Terminal",
        tags: ["desktop"],
        last_copied_at: new Date(Date.UTC(2026, 0, 1) + n * 1000).toISOString(),
      },
    });
  }
  const session: DesktopSession = {
    serverUrl: service.origin,
    accessToken: issued.access_token,
    refreshToken: issued.refresh_token,
    expiresAt: issued.expires_at,
    user: issued.user,
  };
  saveSession(session);
  let clips: ClipRecord[] = [];
  const engine = createSyncEngine({
    session: () => session,
    sessionChanged: () => {},
    watchSession: () => () => {},
    clips: () => clips,
    updateClips: (change) => {
      clips = change(clips);
      saveLocalClips(clips);
    },
    setCollections: () => {},
    setSyncing: () => {},
    showToast: () => {},
    isSuppressed: () => false,
  });

  await engine.syncNow({ silent: true }); // warm-up
  const cpu: number[] = [];
  const wall: number[] = [];
  for (let round = 0; round < rounds; round++) {
    clips = clips.map((clip) => ({ ...clip })); // a list as a page would hold it after its own edits
    const cpuStart = process.cpuUsage();
    const wallStart = performance.now();
    await engine.syncNow({ silent: true });
    const used = process.cpuUsage(cpuStart);
    wall.push(performance.now() - wallStart);
    cpu.push((used.user + used.system) / 1000);
  }
  if (clips.length !== serverClips) throw new Error(`expected ${serverClips} clips, got ${clips.length}`);
  cpu.sort((a, b) => a - b);
  wall.sort((a, b) => a - b);
  const fmt = (n: number) => n.toFixed(1);
  console.log(`full sync of ${serverClips} server clips, script CPU ms: median ${fmt(percentile(cpu, 50))}, p90 ${fmt(percentile(cpu, 90))}, max ${fmt(cpu[cpu.length - 1])} (${rounds} rounds)`);
  console.log(`full sync of ${serverClips} server clips, wall ms: median ${fmt(percentile(wall, 50))}, p90 ${fmt(percentile(wall, 90))}`);
} finally {
  service.stop();
}
