import { defineConfig } from "vitest/config";

// The page is compiled into the executable as exactly one document, one
// script and one style sheet, so everything is bundled into single files.
export default defineConfig({
  base: "/",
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
