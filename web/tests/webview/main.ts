/// <reference types="vite/client" />
// Runs the logic module's shared case tables inside the real webview and
// reports one line per case ("name: ok" or "name: FAIL <why>") through the
// harness commands, then a summary and the exit status. Built with
// vite.harness.config.ts; in benchmark mode it reports speed figures instead.
import { languageGuessCases } from "../../logic/codeLanguage.cases";
import { runAsyncCases, runCases, type CaseOutcome } from "../../logic/logicCase";
import { secretCases } from "../../logic/secrets.cases";
import { snipCases } from "../../logic/snips.cases";
import { transformCases } from "../../logic/transforms.cases";
import { valueCases } from "../../logic/values.cases";
import { vaultCases } from "../../logic/vaultCrypto.cases";

interface HarnessIpc {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
}

const ipc = (window as unknown as { __quillane_ipc?: HarnessIpc }).__quillane_ipc;

async function report(text: string): Promise<void> {
  if (ipc) await ipc.invoke("harness_report", { text });
  else console.log(text);
}

async function exit(status: number): Promise<void> {
  if (ipc) await ipc.invoke("harness_exit", { status });
}

async function reportTable(table: string, outcomes: readonly CaseOutcome[]): Promise<number> {
  let failures = 0;
  // One report per line keeps each under any message-size limit and the
  // output readable when a case fails.
  for (const o of outcomes) {
    if (!o.ok) failures++;
    await report(`${table} / ${o.name.replace(/[\r\n]/g, " ")}: ${o.ok ? "ok" : "FAIL " + o.detail}`);
  }
  return failures;
}

async function runTables(): Promise<number> {
  let failures = 0;
  let total = 0;
  const tables: Array<[string, () => Promise<CaseOutcome[]> | CaseOutcome[]]> = [
    ["secrets", () => runCases(secretCases)],
    ["transforms", () => runCases(transformCases)],
    ["languages", () => runCases(languageGuessCases)],
    ["values", () => runCases(valueCases)],
    ["snips", () => runCases(snipCases)],
    ["vault", () => runAsyncCases(vaultCases)],
  ];
  for (const [table, run] of tables) {
    const outcomes = await run();
    total += outcomes.length;
    failures += await reportTable(table, outcomes);
  }
  await report(`summary: ${total} cases, ${failures} failed`);
  return failures;
}

async function runBench(): Promise<void> {
  const { runLogicBench, formatFigures } = await import("../../../bench/logic/logicBench");
  await report(`engine: ${navigator.userAgent}`);
  for (const line of formatFigures(runLogicBench(25))) await report(`bench ${line}`);
}

async function runVaultBench(): Promise<void> {
  const { runVaultBench: run, formatVaultFigures } = await import("../../../bench/vault/vaultBench");
  await report(`engine: ${navigator.userAgent}`);
  for (const line of formatVaultFigures(await run(5))) await report(`bench ${line}`);
}

async function main(): Promise<void> {
  try {
    if (import.meta.env.VITE_LOGIC_BENCH === "vault") {
      await runVaultBench();
      await exit(0);
    } else if (import.meta.env.VITE_LOGIC_BENCH === "1") {
      await runBench();
      await exit(0);
    } else {
      const failures = await runTables();
      await exit(failures === 0 ? 0 : 1);
    }
  } catch (error) {
    await report(`harness page: FAIL ${String(error)}`);
    await exit(2);
  }
}

void main();
