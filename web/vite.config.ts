import { resolve } from "node:path";
import { defineConfig } from "vitest/config";

// A build for the tests reads another settings file (the stand-in service's
// loopback origin) in place of config/build-settings.json.
const settingsFile = process.env.QUILLANE_SETTINGS_FILE;
const settingsAlias = settingsFile
  ? [{ find: /^.*\/config\/build-settings\.json$/, replacement: resolve(settingsFile) }]
  : [];

// The page is compiled into the executable as exactly one document, one
// script and one style sheet, so everything is bundled into single files.
export default defineConfig({
  base: "/",
  resolve: { alias: settingsAlias },
  build: {
    outDir: process.env.QUILLANE_WEB_OUT ?? "dist",
    emptyOutDir: true,
    target: "es2022",
    modulePreload: false,
    cssCodeSplit: false,
    assetsInlineLimit: 100000,
    reportCompressedSize: false,
    rolldownOptions: {
      output: { codeSplitting: false },
    },
  },
  test: {
    environment: "node",
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules/**", "dist/**"],
    passWithNoTests: true,
  },
});
