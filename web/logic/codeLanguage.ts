// Language badges for code clips: the language from a usable hint or, failing
// that, from an ordered list of pattern tests over the content, and the
// badge's label and colours for the light and dark themes.

export interface LanguageStyle {
  label: string;
  color: string;
  bgLight: string;
  bgDark: string;
  borderLight: string;
  borderDark: string;
  textLight: string;
  textDark: string;
}

export interface CodeLanguageInfo extends LanguageStyle {
  id: string;
}

export const languageStyles = {
  json: { label: "JSON", color: "#d97706", bgLight: "rgba(245, 158, 11, 0.12)", bgDark: "rgba(245, 158, 11, 0.16)", borderLight: "rgba(217, 119, 6, 0.30)", borderDark: "rgba(251, 191, 36, 0.32)", textLight: "#b45309", textDark: "#fbbf24" },
  python: { label: "Python", color: "#2563eb", bgLight: "rgba(59, 130, 246, 0.12)", bgDark: "rgba(59, 130, 246, 0.18)", borderLight: "rgba(37, 99, 235, 0.30)", borderDark: "rgba(96, 165, 250, 0.34)", textLight: "#1d4ed8", textDark: "#60a5fa" },
  typescript: { label: "TypeScript", color: "#3178c6", bgLight: "rgba(49, 120, 198, 0.12)", bgDark: "rgba(49, 120, 198, 0.20)", borderLight: "rgba(49, 120, 198, 0.32)", borderDark: "rgba(96, 165, 250, 0.36)", textLight: "#1e5aa8", textDark: "#60a5fa" },
  tsx: { label: "TSX", color: "#0284c7", bgLight: "rgba(14, 165, 233, 0.12)", bgDark: "rgba(14, 165, 233, 0.18)", borderLight: "rgba(2, 132, 199, 0.30)", borderDark: "rgba(56, 189, 248, 0.34)", textLight: "#0369a1", textDark: "#38bdf8" },
  javascript: { label: "JavaScript", color: "#ca8a04", bgLight: "rgba(234, 179, 8, 0.14)", bgDark: "rgba(250, 204, 21, 0.15)", borderLight: "rgba(202, 138, 4, 0.32)", borderDark: "rgba(250, 204, 21, 0.32)", textLight: "#a16207", textDark: "#facc15" },
  jsx: { label: "JSX", color: "#0891b2", bgLight: "rgba(6, 182, 212, 0.12)", bgDark: "rgba(6, 182, 212, 0.18)", borderLight: "rgba(8, 145, 178, 0.30)", borderDark: "rgba(34, 211, 238, 0.34)", textLight: "#0e7490", textDark: "#22d3ee" },
  bash: { label: "Bash", color: "#059669", bgLight: "rgba(16, 185, 129, 0.12)", bgDark: "rgba(16, 185, 129, 0.16)", borderLight: "rgba(5, 150, 105, 0.30)", borderDark: "rgba(52, 211, 153, 0.32)", textLight: "#047857", textDark: "#34d399" },
  sql: { label: "SQL", color: "#0891b2", bgLight: "rgba(6, 182, 212, 0.12)", bgDark: "rgba(6, 182, 212, 0.16)", borderLight: "rgba(8, 145, 178, 0.30)", borderDark: "rgba(34, 211, 238, 0.32)", textLight: "#0e7490", textDark: "#22d3ee" },
  html: { label: "HTML", color: "#ea580c", bgLight: "rgba(249, 115, 22, 0.12)", bgDark: "rgba(249, 115, 22, 0.16)", borderLight: "rgba(234, 88, 12, 0.30)", borderDark: "rgba(251, 146, 60, 0.32)", textLight: "#c2410c", textDark: "#fb923c" },
  xml: { label: "XML", color: "#ea580c", bgLight: "rgba(249, 115, 22, 0.12)", bgDark: "rgba(249, 115, 22, 0.16)", borderLight: "rgba(234, 88, 12, 0.30)", borderDark: "rgba(251, 146, 60, 0.32)", textLight: "#c2410c", textDark: "#fb923c" },
  css: { label: "CSS", color: "#7c3aed", bgLight: "rgba(139, 92, 246, 0.12)", bgDark: "rgba(139, 92, 246, 0.18)", borderLight: "rgba(124, 58, 237, 0.30)", borderDark: "rgba(167, 139, 250, 0.34)", textLight: "#6d28d9", textDark: "#a78bfa" },
  rust: { label: "Rust", color: "#c2410c", bgLight: "rgba(234, 88, 12, 0.12)", bgDark: "rgba(234, 88, 12, 0.18)", borderLight: "rgba(194, 65, 12, 0.30)", borderDark: "rgba(251, 146, 60, 0.34)", textLight: "#9a3412", textDark: "#fb923c" },
  go: { label: "Go", color: "#0284c7", bgLight: "rgba(14, 165, 233, 0.12)", bgDark: "rgba(14, 165, 233, 0.18)", borderLight: "rgba(2, 132, 199, 0.30)", borderDark: "rgba(56, 189, 248, 0.34)", textLight: "#0369a1", textDark: "#38bdf8" },
  yaml: { label: "YAML", color: "#db2777", bgLight: "rgba(236, 72, 153, 0.12)", bgDark: "rgba(236, 72, 153, 0.16)", borderLight: "rgba(219, 39, 119, 0.30)", borderDark: "rgba(244, 114, 182, 0.32)", textLight: "#be185d", textDark: "#f472b6" },
  toml: { label: "TOML", color: "#db2777", bgLight: "rgba(236, 72, 153, 0.12)", bgDark: "rgba(236, 72, 153, 0.16)", borderLight: "rgba(219, 39, 119, 0.30)", borderDark: "rgba(244, 114, 182, 0.32)", textLight: "#be185d", textDark: "#f472b6" },
  dockerfile: { label: "Dockerfile", color: "#0284c7", bgLight: "rgba(14, 165, 233, 0.12)", bgDark: "rgba(14, 165, 233, 0.18)", borderLight: "rgba(2, 132, 199, 0.30)", borderDark: "rgba(56, 189, 248, 0.34)", textLight: "#0369a1", textDark: "#38bdf8" },
  graphql: { label: "GraphQL", color: "#c026d3", bgLight: "rgba(217, 70, 239, 0.12)", bgDark: "rgba(217, 70, 239, 0.16)", borderLight: "rgba(192, 38, 211, 0.30)", borderDark: "rgba(232, 121, 249, 0.32)", textLight: "#a21caf", textDark: "#e879f9" },
  php: { label: "PHP", color: "#4f46e5", bgLight: "rgba(99, 102, 241, 0.12)", bgDark: "rgba(99, 102, 241, 0.18)", borderLight: "rgba(79, 70, 229, 0.30)", borderDark: "rgba(129, 140, 248, 0.34)", textLight: "#4338ca", textDark: "#818cf8" },
  java: { label: "Java", color: "#dc2626", bgLight: "rgba(239, 68, 68, 0.12)", bgDark: "rgba(239, 68, 68, 0.16)", borderLight: "rgba(220, 38, 38, 0.30)", borderDark: "rgba(248, 113, 113, 0.32)", textLight: "#b91c1c", textDark: "#f87171" },
  csharp: { label: "C#", color: "#7e22ce", bgLight: "rgba(147, 51, 234, 0.12)", bgDark: "rgba(147, 51, 234, 0.18)", borderLight: "rgba(126, 34, 206, 0.30)", borderDark: "rgba(192, 132, 252, 0.34)", textLight: "#6b21a8", textDark: "#c084fc" },
  cpp: { label: "C++", color: "#2563eb", bgLight: "rgba(59, 130, 246, 0.12)", bgDark: "rgba(59, 130, 246, 0.18)", borderLight: "rgba(37, 99, 235, 0.30)", borderDark: "rgba(96, 165, 250, 0.34)", textLight: "#1d4ed8", textDark: "#60a5fa" },
  c: { label: "C", color: "#475569", bgLight: "rgba(100, 116, 139, 0.12)", bgDark: "rgba(148, 163, 184, 0.16)", borderLight: "rgba(71, 85, 105, 0.28)", borderDark: "rgba(148, 163, 184, 0.32)", textLight: "#334155", textDark: "#cbd5e1" },
  ruby: { label: "Ruby", color: "#e11d48", bgLight: "rgba(244, 63, 94, 0.12)", bgDark: "rgba(244, 63, 94, 0.16)", borderLight: "rgba(225, 29, 72, 0.30)", borderDark: "rgba(251, 113, 133, 0.32)", textLight: "#be123c", textDark: "#fb7185" },
  swift: { label: "Swift", color: "#ea580c", bgLight: "rgba(249, 115, 22, 0.12)", bgDark: "rgba(249, 115, 22, 0.16)", borderLight: "rgba(234, 88, 12, 0.30)", borderDark: "rgba(251, 146, 60, 0.32)", textLight: "#c2410c", textDark: "#fb923c" },
  kotlin: { label: "Kotlin", color: "#7c3aed", bgLight: "rgba(139, 92, 246, 0.12)", bgDark: "rgba(139, 92, 246, 0.18)", borderLight: "rgba(124, 58, 237, 0.30)", borderDark: "rgba(167, 139, 250, 0.34)", textLight: "#6d28d9", textDark: "#a78bfa" },
  markdown: { label: "Markdown", color: "#475569", bgLight: "rgba(100, 116, 139, 0.12)", bgDark: "rgba(148, 163, 184, 0.16)", borderLight: "rgba(71, 85, 105, 0.28)", borderDark: "rgba(148, 163, 184, 0.32)", textLight: "#334155", textDark: "#cbd5e1" },
  diff: { label: "Diff", color: "#16a34a", bgLight: "rgba(34, 197, 94, 0.12)", bgDark: "rgba(34, 197, 94, 0.16)", borderLight: "rgba(22, 163, 74, 0.30)", borderDark: "rgba(74, 222, 128, 0.32)", textLight: "#15803d", textDark: "#4ade80" },
  code: { label: "Code", color: "#4f46e5", bgLight: "rgba(99, 102, 241, 0.12)", bgDark: "rgba(99, 102, 241, 0.16)", borderLight: "rgba(79, 70, 229, 0.28)", borderDark: "rgba(129, 140, 248, 0.32)", textLight: "#4338ca", textDark: "#818cf8" },
} as const satisfies Record<string, LanguageStyle>;

export type StyledLanguageId = keyof typeof languageStyles;

export const languageAliases: Readonly<Record<string, StyledLanguageId>> = {
  "js": "javascript",
  "mjs": "javascript",
  "cjs": "javascript",
  "node": "javascript",
  "ts": "typescript",
  "mts": "typescript",
  "cts": "typescript",
  "py": "python",
  "python3": "python",
  "sh": "bash",
  "shell": "bash",
  "zsh": "bash",
  "shellscript": "bash",
  "console": "bash",
  "terminal": "bash",
  "yml": "yaml",
  "rs": "rust",
  "rb": "ruby",
  "kt": "kotlin",
  "kts": "kotlin",
  "cs": "csharp",
  "c#": "csharp",
  "c++": "cpp",
  "cc": "cpp",
  "cxx": "cpp",
  "hpp": "cpp",
  "h": "c",
  "golang": "go",
  "htm": "html",
  "xhtml": "html",
  "md": "markdown",
  "mdx": "markdown",
  "docker": "dockerfile",
  "gql": "graphql",
  "pgsql": "sql",
  "postgres": "sql",
  "postgresql": "sql",
  "mysql": "sql",
  "sqlite": "sql",
  "scss": "css",
  "sass": "css",
  "less": "css",
  "jsonc": "json",
  "json5": "json",
  "patch": "diff",
  "text": "code",
  "txt": "code",
  "plaintext": "code",
};

function hasStyle(id: string): id is StyledLanguageId {
  return Object.prototype.hasOwnProperty.call(languageStyles, id);
}

/** Turns a language hint into a language id; an unusable or plain-text hint gives "code". */
export function normalizeLanguageHint(hint?: string | null): string {
  let value = (typeof hint === "string" ? hint : "").trim().toLowerCase();
  if (value.startsWith(".")) value = value.slice(1);
  if (value === "" || value.length > 20 || !/^[a-z0-9_+#-]+$/.test(value)) return "code";
  return Object.prototype.hasOwnProperty.call(languageAliases, value) ? languageAliases[value]! : value;
}

function isJsonDocument(text: string): boolean {
  if (!/^[\{\[]/.test(text) || !/[\}\]]$/.test(text)) return false;
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === "object" && value !== null;
  } catch {
    return false;
  }
}

const DIFF = /^(?:diff --git |---\s+a\/|@@\s+-\d+)/m;
const DOCKER_FROM = /(?:^|\n)\s*FROM\s+[a-z0-9._/:@-]+/m;
const DOCKER_INSTRUCTION = /(?:^|\n)\s*(?:RUN|COPY|ADD|WORKDIR|CMD|ENTRYPOINT|ENV|EXPOSE)\s+/m;
const SQL = /^\s*(?:SELECT|INSERT\s+INTO|UPDATE\s+\w+\s+SET|DELETE\s+FROM|CREATE\s+(?:TABLE|INDEX|VIEW|POLICY|OR\s+REPLACE)|ALTER\s+TABLE|DROP\s+TABLE|GRANT\s+|WITH\s+\w+\s+AS)\b/im;
const PHP = /^\s*<\?php\b|\$[a-z_]\w*\s*->/im;
const GRAPHQL = /^\s*(?:query|mutation|subscription|fragment)\s+\w*\s*(?:\([^)]*\))?\s*\{/m;
const XML = /^\s*<\?xml\b/i;
const HTML = /^\s*(?:<!DOCTYPE\s+html|<html|<head|<body|<div|<section|<main|<article|<nav|<header|<footer|<form|<table|<svg)\b/i;
const RUST = /(?:^|\n)\s*(?:pub\s+)?(?:async\s+)?fn\s+\w+\s*\(|\blet\s+mut\s+\w+|#\[derive\(|\buse\s+(?:std|crate|super)::/m;
const GO = /(?:^|\n)\s*package\s+\w+\b|\bfunc\s+(?:\([^)]+\)\s*)?\w+\s*\(|\bfmt\.Print|\w+\s*:=\s*/m;
const PYTHON = /(?:^|\n)\s*(?:async\s+)?def\s+\w+\s*\([^)]*\)\s*(?:->\s*[^:]+)?:\s*|(?:^|\n)\s*from\s+[\w.]+\s+import\s+|(?:^|\n)\s*elif\s+.*:|if\s+__name__\s*==\s*['"]__main__['"]/m;
const C_FAMILY = /(?:^|\n)\s*#include\s*[<"][^>"]+[>"]|\bstd::\w+/m;
const CPP_ONLY = /\bstd::|\bnamespace\s+|\btemplate\s*<|\bcout\b|\bvector</;
const CSHARP = /(?:^|\n)\s*using\s+System(?:\.\w+)*;|\bConsole\.WriteLine\(|public\s+(?:async\s+)?Task(?:<[^>]+>)?\s+\w+/m;
const JAVA = /\bpublic\s+static\s+void\s+main\b|\bSystem\.out\.println\(|(?:^|\n)\s*public\s+class\s+\w+\s*(?:extends|implements|\{)/m;
const SWIFT = /(?:^|\n)\s*import\s+(?:SwiftUI|UIKit|Foundation)\b|\bguard\s+let\s+|\bstruct\s+\w+\s*:\s*View\b/m;
const KOTLIN = /(?:^|\n)\s*(?:data\s+class|fun\s+\w+\s*\()|\bprintln\(/m;
const RUBY = /(?:^|\n)\s*def\s+\w+[\s\S]*\n\s*end\b|\battr_(?:accessor|reader|writer)\b|\bdo\s*\|\w+\|/m;
const SCRIPT = /(?:^|\n)\s*(?:import\s+[\s\S]+?\s+from\s+['"]|export\s+(?:default\s+)?(?:async\s+)?(?:function|const|let|class|interface|type|enum)\b|const\s+\w+\s*=|let\s+\w+\s*=|function\s+\w+\s*\(|console\.log\(|module\.exports\s*=|require\(['"])/m;
const ARROW_BLOCK = /=>\s*\{/;
const TYPED = /\b(?:interface|enum)\s+\w+|\btype\s+\w+\s*=|:\s*(?:string|number|boolean|void|unknown|any|Record<|Promise<|Array<)|\bas\s+const\b/;
const JSX_LIKE = /<[A-Z][A-Za-z0-9]*(?:\s|>|\/)|className=/;
const BASH = /(?:^|\n)\s*(?:#!\/bin\/(?:ba|z)?sh|curl\s+|wget\s+|npm\s+|npx\s+|bun\s+|bunx\s+|pnpm\s+|yarn\s+|docker\s+|git\s+|sudo\s+|chmod\s+|kubectl\s+|wrangler\s+|quillane\s+|ssh\s+|export\s+[A-Z_][A-Z0-9_]*=)/m;
const CSS = /(?:^|\n)\s*(?:@media|@keyframes|@tailwind|@import|:root|[.#]?[a-zA-Z0-9_-]+\s*\{[^}]*:\s*[^;]+;)/m;
const TOML_TABLE = /^\s*\[[a-zA-Z0-9_.-]+\]\s*$/m;
const TOML_PAIR = /^\s*[a-zA-Z0-9_-]+\s*=\s*["'\d\[{tf]/m;
const YAML_LINE = /^\s*(?:-\s+)?[a-zA-Z0-9_.-]+:\s*(?:\S.*)?$/;
const MARKDOWN = /(?:^|\n)#{1,6}\s+\S|```[a-z]*\n|\*\*[^*]+\*\*|\[[^\]]+\]\(https?:\/\//m;

// Two of the tests backtrack over every start position of a long word or
// every later line, which costs a long clip tens of milliseconds. Each
// alternative of these patterns needs a literal, so a text with none of them
// skips the pattern; the answer is the same either way.
function mayBeGo(text: string): boolean {
  return text.includes(":=") || text.includes("package") || text.includes("func") || text.includes("fmt.Print");
}

function mayBeRuby(text: string): boolean {
  return (text.includes("def") && text.includes("end")) || text.includes("attr_") || text.includes("do");
}

function scriptFlavour(text: string): StyledLanguageId {
  const typed = TYPED.test(text);
  const jsxLike = JSX_LIKE.test(text);
  if (typed && jsxLike) return "tsx";
  if (typed) return "typescript";
  if (jsxLike) return "jsx";
  return "javascript";
}

function looksLikeYaml(text: string): boolean {
  const lines = text.split("\n").filter((line) => {
    const trimmed = line.trim();
    return trimmed !== "" && !trimmed.startsWith("#");
  });
  if (lines.length < 2) return false;
  const matching = lines.filter((line) => YAML_LINE.test(line)).length;
  return matching >= Math.ceil(lines.length * 0.65);
}

/**
 * Guesses the language of a code text. The tests run in a fixed order and the
 * first that succeeds decides, so a text that fits several gets the earliest.
 */
export function guessCodeLanguage(text: string): StyledLanguageId {
  const t = (typeof text === "string" ? text : "").trim();
  if (t === "") return "code";
  if (isJsonDocument(t)) return "json";
  if (DIFF.test(t)) return "diff";
  if (DOCKER_FROM.test(t) && DOCKER_INSTRUCTION.test(t)) return "dockerfile";
  if (SQL.test(t)) return "sql";
  if (PHP.test(t)) return "php";
  if (GRAPHQL.test(t)) return "graphql";
  if (XML.test(t)) return "xml";
  if (HTML.test(t)) return "html";
  if (RUST.test(t)) return "rust";
  if (mayBeGo(t) && GO.test(t)) return "go";
  if (PYTHON.test(t)) return "python";
  if (C_FAMILY.test(t)) return CPP_ONLY.test(t) ? "cpp" : "c";
  if (CSHARP.test(t)) return "csharp";
  if (JAVA.test(t)) return "java";
  if (SWIFT.test(t)) return "swift";
  if (KOTLIN.test(t)) return "kotlin";
  if (mayBeRuby(t) && RUBY.test(t)) return "ruby";
  if (SCRIPT.test(t) || ARROW_BLOCK.test(t)) return scriptFlavour(t);
  if (BASH.test(t)) return "bash";
  if (CSS.test(t)) return "css";
  if (TOML_TABLE.test(t) && TOML_PAIR.test(t)) return "toml";
  if (looksLikeYaml(t)) return "yaml";
  if (MARKDOWN.test(t)) return "markdown";
  return "code";
}

/** The language the badge shows: a usable hint wins, otherwise the content decides. */
export function resolveCodeLanguage(text: string, hint?: string | null): string {
  const fromHint = normalizeLanguageHint(hint);
  return fromHint !== "code" ? fromHint : guessCodeLanguage(text);
}

/** The badge record for a code clip. Languages without a style of their own wear the "code" colours. */
export function getCodeLanguageInfo(text: string, hint?: string | null): CodeLanguageInfo {
  const id = resolveCodeLanguage(text, hint);
  if (hasStyle(id)) return { id, ...languageStyles[id] };
  if (/^[a-z0-9_+#-]{1,16}$/.test(id)) {
    const label = id.length <= 4 ? id.toUpperCase() : id.charAt(0).toUpperCase() + id.slice(1);
    return { ...languageStyles.code, id, label };
  }
  return { id: "code", ...languageStyles.code };
}
