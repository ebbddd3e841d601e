// Costs of the page logic that runs while the picker draws or a copy is
// captured: screening a 10,000-character text, and one badge pass (language
// guess and value recognition) over a full history of 250 typical clips.
// Runs under Node (logic_speed.mjs) and inside the real webview (the harness
// page built with QUILLANE_LOGIC_BENCH=1).
import { getCodeLanguageInfo, guessCodeLanguage } from "../../web/logic/codeLanguage";
import { detectSensitiveContent } from "../../web/logic/secrets";
import { recognizeValue } from "../../web/logic/values";

export interface BenchFigure {
  name: string;
  medianMs: number;
  p95Ms: number;
  aimMs: number | null;
}

const prose =
  "The quarterly review moved to Thursday at 10:30; bring the draft numbers and the list of open questions. " +
  "We agreed to ship the settings page first, then the export, and to keep the old importer for one release. ";
const code =
  "export function total(items: Item[]): number {\n  return items.reduce((sum, item) => sum + item.price * item.qty, 0);\n}\n";

function fill(parts: readonly string[], length: number): string {
  let out = "";
  for (let i = 0; out.length < length; i++) out += parts[i % parts.length];
  return out.slice(0, length);
}

export function screeningTexts(): { clean: string; secrets: string } {
  const clean = fill([prose, code, "Order 1234-5678 shipped on 2024-05-01, ref #A1B2C3.\n"], 10_000);
  const run = "aB3dE5gH7jK9mN1pQ2rS4tU6vW8xY0zC";
  const secrets = [
    "OPENAI_API_KEY=sk-proj-" + run + run + "\n",
    "Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0." + run + "\n",
    "card 4242 4242 4242 4242 exp 12/29\n",
    "ghp_" + run + "abcd\n",
    "-----BEGIN OPENSSH PRIVATE KEY-----\n" + "b3BlbnNzaC1rZXktdjEAAAAA".repeat(8) + "\n-----END OPENSSH PRIVATE KEY-----\n",
  ];
  const body = fill([prose, code], 10_000 - secrets.join("").length);
  const step = Math.floor(body.length / secrets.length);
  let mixed = "";
  secrets.forEach((secret, i) => (mixed += body.slice(i * step, (i + 1) * step) + secret));
  return { clean, secrets: (mixed + body.slice(secrets.length * step)).slice(0, 10_000) };
}

/** 250 clips of the kinds a history holds, with their source domains and code flags. */
export function typicalClips(): Array<{ content: string; domain: string; isCode: boolean }> {
  const kinds: Array<{ content: string; domain: string; isCode: boolean }> = [
    { content: "https://example.com/articles/2024/how-we-ship?ref=newsletter", domain: "app:Firefox", isCode: false },
    { content: prose, domain: "app:Slack", isCode: false },
    { content: "Thanks, see you tomorrow!", domain: "app:Slack", isCode: false },
    { content: "#1e90ff", domain: "coolors.co", isCode: false },
    { content: "rgba(17, 24, 39, 0.8)", domain: "app:Code", isCode: false },
    { content: "1700000000", domain: "app:Terminal", isCode: false },
    { content: '{\n  "id": 42,\n  "name": "demo",\n  "tags": ["a", "b"]\n}', domain: "app:Code", isCode: true },
    { content: code, domain: "app:Code", isCode: true },
    { content: "def main() -> None:\n    print('hi')\n\nif __name__ == '__main__':\n    main()", domain: "app:Code", isCode: true },
    { content: "SELECT id, email FROM users WHERE created_at > now() - interval '1 day';", domain: "app:Code", isCode: true },
    { content: "npm install --save-dev vitest", domain: "app:Terminal", isCode: true },
    { content: "name: ci\non: [push]\njobs:\n  test:\n    runs-on: ubuntu-latest", domain: "app:Code", isCode: true },
    { content: ".card {\n  display: flex;\n  padding: 8px 16px;\n}", domain: "app:Code", isCode: true },
    { content: "fn main() {\n    let mut v = Vec::new();\n    v.push(1);\n}", domain: "app:Code", isCode: true },
    { content: "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1MSIsImV4cCI6MTcwMDAwMDAwMH0.c2lnbmF0dXJlLWJ5dGVz", domain: "app:Firefox", isCode: false },
    { content: fill([prose], 2_000), domain: "app:Firefox", isCode: false },
    { content: fill([code], 3_000), domain: "app:Code", isCode: true },
  ];
  return Array.from({ length: 250 }, (_v, i) => kinds[i % kinds.length]!);
}

// The webview coarsens performance.now() to whole milliseconds, so each
// sample times a batch of calls long enough (about 20 ms) to be read exactly,
// and reports the time per call.
function measure(name: string, aimMs: number | null, samples: number, work: () => void): BenchFigure {
  let batch = 1;
  for (;;) {
    const start = performance.now();
    for (let i = 0; i < batch; i++) work();
    if (performance.now() - start >= 20 || batch >= 1 << 16) break;
    batch *= 2;
  }
  const times: number[] = [];
  for (let s = 0; s < samples; s++) {
    const start = performance.now();
    for (let i = 0; i < batch; i++) work();
    times.push((performance.now() - start) / batch);
  }
  times.sort((a, b) => a - b);
  return {
    name,
    medianMs: times[Math.floor(times.length / 2)]!,
    p95Ms: times[Math.min(times.length - 1, Math.floor(times.length * 0.95))]!,
    aimMs,
  };
}

let sink = 0;

export function runLogicBench(samples = 25): BenchFigure[] {
  const { clean, secrets } = screeningTexts();
  const clips = typicalClips();
  const longWord = "ABCDEFGHIJ_".repeat(910).slice(0, 10_000);
  const defLines = Array.from({ length: 1000 }, (_v, i) => `def m${i}`).join("\n");
  const longWordAssign = longWord + "\nx = 1 // y := 2";
  if (detectSensitiveContent(clean).isSensitive || !detectSensitiveContent(secrets).isSensitive) {
    throw new Error("benchmark texts are not what they claim to be");
  }
  const figures = [
    measure("detectSensitiveContent, 10,000 chars, no secret", 2, samples, () => {
      sink += detectSensitiveContent(clean).isSensitive ? 1 : 0;
    }),
    measure("detectSensitiveContent, 10,000 chars, 5 secrets", 2, samples, () => {
      sink += detectSensitiveContent(secrets).isSensitive ? 1 : 0;
    }),
    measure("guessCodeLanguage over 250 clips", null, samples, () => {
      for (const clip of clips) sink += guessCodeLanguage(clip.content).length;
    }),
    measure("recognizeValue over 250 clips", null, samples, () => {
      for (const clip of clips) sink += recognizeValue(clip.content, clip.domain) === null ? 0 : 1;
    }),
    measure("badge pass over 250 clips (values + code badges)", 10, samples, () => {
      for (const clip of clips) {
        sink += recognizeValue(clip.content, clip.domain) === null ? 0 : 1;
        if (clip.isCode) sink += getCodeLanguageInfo(clip.content, undefined).id.length;
      }
    }),
    // Long clips of the shapes that make pattern tests backtrack.
    measure("guessCodeLanguage, one 10,000-char word", null, samples, () => {
      sink += guessCodeLanguage(longWord).length;
    }),
    measure("guessCodeLanguage, 1,000 'def' lines, no 'end'", null, samples, () => {
      sink += guessCodeLanguage(defLines).length;
    }),
    measure("guessCodeLanguage, 10,000-char word and a ':='", null, samples, () => {
      sink += guessCodeLanguage(longWordAssign).length;
    }),
  ];
  if (sink < 0) throw new Error("unreachable");
  return figures;
}

export function formatFigures(figures: readonly BenchFigure[]): string[] {
  return figures.map((f) => {
    const aim = f.aimMs === null ? "" : `  aim < ${f.aimMs} ms (${((f.medianMs / f.aimMs) * 100).toFixed(0)}% of aim)`;
    return `${f.name.padEnd(52)} per call median ${f.medianMs.toFixed(3).padStart(8)} ms  p95 of batches ${f.p95Ms.toFixed(3).padStart(8)} ms${aim}`;
  });
}
