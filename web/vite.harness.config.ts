import { defineConfig } from "vite";

// The in-webview test page for the logic module's case tables
// (tests/webview). Like the product page it is one document and one module
// script file, since the content security policy blocks inline script.
// VITE_LOGIC_BENCH=1 builds it in benchmark mode.
export default defineConfig({
  root: "tests/webview",
  base: "/",
  logLevel: "warn",
  build: {
    outDir: process.env.QUILLANE_LOGIC_HARNESS_OUT ?? "../../dist-logic-harness",
    emptyOutDir: true,
    target: "es2022",
    modulePreload: false,
    reportCompressedSize: false,
    rolldownOptions: {
      output: { codeSplitting: false },
    },
  },
});
