// Starts the stand-in: `tsx main.ts --db FILE [--port N]`. When it listens it
// prints one JSON line, {"ready":true,"origin":...,"port":...}, and it stops
// on SIGTERM or SIGINT.

import { startService } from "./service";

function option(name: string): string | undefined {
  const index = process.argv.indexOf(`--${name}`);
  return index >= 0 ? process.argv[index + 1] : undefined;
}

const service = await startService({
  dbPath: option("db") ?? ":memory:",
  port: Number(option("port") ?? "0"),
});
process.stdout.write(`${JSON.stringify({ ready: true, origin: service.origin, port: service.port })}\n`);

const stop = () => {
  void service.close().finally(() => process.exit(0));
};
process.on("SIGTERM", stop);
process.on("SIGINT", stop);
