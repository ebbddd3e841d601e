// Bundles one TypeScript entry of the page's sources for Node with the page's
// own Vite, into a temporary folder, and runs `use` with the loaded module.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const webDir = resolve(import.meta.dirname, "../web");

export async function withBundledEntry(entry, use) {
  const { build } = await import(pathToFileURL(join(webDir, "node_modules/vite/dist/node/index.js")).href);
  const out = mkdtempSync(join(tmpdir(), "quillane-bench-"));
  const name = basename(entry).replace(/\.ts$/, ".mjs");
  try {
    await build({
      configFile: false,
      root: webDir,
      logLevel: "warn",
      build: {
        outDir: out,
        emptyOutDir: true,
        target: "node20",
        minify: false,
        lib: { entry, formats: ["es"], fileName: () => name },
      },
    });
    return await use(await import(pathToFileURL(join(out, name)).href));
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}
