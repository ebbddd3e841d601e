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

// Line-start tests are written "^" and white space other than line breaks,
// with the multi-line flag: the same texts match as with "(?:^|\n)\s*", but a
// run of blank lines is not scanned again from each of its lines.
const DIFF = /^(?:diff --git |---\s+a\/|@@\s+-\d+)/m;
const DOCKER_FROM = /^[^\S\n\r\u2028\u2029]*FROM\s+[a-z0-9._/:@-]+/m;
const DOCKER_INSTRUCTION = /^[^\S\n\r\u2028\u2029]*(?:RUN|COPY|ADD|WORKDIR|CMD|ENTRYPOINT|ENV|EXPOSE)\s+/m;
const SQL = /^[^\S\n\r\u2028\u2029]*(?:SELECT|INSERT\s+INTO|UPDATE\s+\w+\s+SET|DELETE\s+FROM|CREATE\s+(?:TABLE|INDEX|VIEW|POLICY|OR\s+REPLACE)|ALTER\s+TABLE|DROP\s+TABLE|GRANT\s+|WITH\s+\w+\s+AS)\b/im;
const PHP = /^[^\S\n\r\u2028\u2029]*<\?php\b|\$[a-z_]\w*\s*->/im;
const GRAPHQL_HEAD = /^[^\S\n\r\u2028\u2029]*(?:query|mutation|subscription|fragment)\s+\w*\s*/gm;
const XML = /^\s*<\?xml\b/i;
const HTML = /^\s*(?:<!DOCTYPE\s+html|<html|<head|<body|<div|<section|<main|<article|<nav|<header|<footer|<form|<table|<svg)\b/i;
const RUST = /^[^\S\n\r\u2028\u2029]*(?:pub\s+)?(?:async\s+)?fn\s+\w+\s*\(|\blet\s+mut\s+\w+|#\[derive\(|\buse\s+(?:std|crate|super)::/m;
// "\w+\s*:=" is written "\w\s*:=" (the same texts match) so a long word is not scanned from each of its letters.
const GO = /^[^\S\n\r\u2028\u2029]*package\s+\w+\b|\bfunc\s+\w+\s*\(|\bfmt\.Print|\w\s*:=/m;
const GO_METHOD_START = /\bfunc\s+\(/g;
const GO_METHOD_NAME = /\s*\w+\s*\(/y;

/**
 * A Go method, as `/\bfunc\s+\([^)]+\)\s*\w+\s*\(/` finds it: "func", a
 * receiver in parentheses, a name and "(". That pattern scans to the end of
 * the text from every "func (" without a ")"; here the search for the
 * receiver's ")" only moves forwards and each ")" is looked past once.
 */
export function hasGoMethod(text: string): boolean {
  let close = -1;
  let checked = -1;
  GO_METHOD_START.lastIndex = 0;
  for (let m = GO_METHOD_START.exec(text); m !== null; m = GO_METHOD_START.exec(text)) {
    const open = m.index + m[0].length - 1;
    if (close <= open) close = text.indexOf(")", open + 1);
    if (close < 0) return false;
    if (close === open + 1 || close === checked) continue;
    checked = close;
    GO_METHOD_NAME.lastIndex = close + 1;
    if (GO_METHOD_NAME.test(text)) return true;
  }
  return false;
}
const PYTHON = /^[^\S\n\r\u2028\u2029]*from\s+[\w.]+\s+import\s+|^[^\S\n\r\u2028\u2029]*elif\s+.*:|if\s+__name__\s*==\s*['"]__main__['"]/m;
const PYTHON_DEF_HEAD = /^[^\S\n\r\u2028\u2029]*(?:async\s+)?def\s+\w+\s*\(/gm;
const C_FAMILY = /\bstd::\w+/m;
const C_INCLUDE_HEAD = /^[^\S\n\r\u2028\u2029]*#include\s*[<"]/gm;
const CPP_ONLY = /\bstd::|\bnamespace\s+|\btemplate\s*<|\bcout\b|\bvector</;
const CSHARP = /^[^\S\n\r\u2028\u2029]*using\s+System(?:\.\w+)*;|\bConsole\.WriteLine\(|public\s+(?:async\s+)?Task(?:<[^>]+>)?\s+\w+/m;
const JAVA = /\bpublic\s+static\s+void\s+main\b|\bSystem\.out\.println\(|^[^\S\n\r\u2028\u2029]*public\s+class\s+\w+\s*(?:extends|implements|\{)/m;
const SWIFT = /^[^\S\n\r\u2028\u2029]*import\s+(?:SwiftUI|UIKit|Foundation)\b|\bguard\s+let\s+|\bstruct\s+\w+\s*:\s*View\b/m;
const KOTLIN = /^[^\S\n\r\u2028\u2029]*(?:data\s+class|fun\s+\w+\s*\()|\bprintln\(/m;
const RUBY = /\battr_(?:accessor|reader|writer)\b|\bdo\s*\|\w+\|/m;
const RUBY_DEF_HEAD = /^[^\S\n\r\u2028\u2029]*def\s+\w+/m;
const RUBY_END_LINE = /\n[^\S\n]*end\b/g;
const SCRIPT = /^[^\S\n\r\u2028\u2029]*(?:import\s+[\s\S]+?\s+from\s+['"]|export\s+(?:default\s+)?(?:async\s+)?(?:function|const|let|class|interface|type|enum)\b|const\s+\w+\s*=|let\s+\w+\s*=|function\s+\w+\s*\(|console\.log\(|module\.exports\s*=|require\(['"])/m;
const ARROW_BLOCK = /=>\s*\{/;
const TYPED = /\b(?:interface|enum)\s+\w+|\btype\s+\w+\s*=|:\s*(?:string|number|boolean|void|unknown|any|Record<|Promise<|Array<)|\bas\s+const\b/;
const JSX_LIKE = /<[A-Z][A-Za-z0-9]*(?:\s|>|\/)|className=/;
const BASH = /^[^\S\n\r\u2028\u2029]*(?:#!\/bin\/(?:ba|z)?sh|curl\s+|wget\s+|npm\s+|npx\s+|bun\s+|bunx\s+|pnpm\s+|yarn\s+|docker\s+|git\s+|sudo\s+|chmod\s+|kubectl\s+|wrangler\s+|quillane\s+|ssh\s+|export\s+[A-Z_][A-Z0-9_]*=)/m;
const CSS_AT_RULE = /^[^\S\n\r\u2028\u2029]*(?:@media|@keyframes|@tailwind|@import|:root)/m;
const TOML_TABLE = /^[^\S\n\r\u2028\u2029]*\[[a-zA-Z0-9_.-]+\][^\S\n\r\u2028\u2029]*$/m;
const TOML_PAIR = /^[^\S\n\r\u2028\u2029]*[a-zA-Z0-9_-]+\s*=\s*["'\d\[{tf]/m;
const YAML_LINE = /^\s*(?:-\s+)?[a-zA-Z0-9_.-]+:\s*(?:\S.*)?$/;
/**
 * A Python function head, as `/^\s*(?:async\s+)?def\s+\w+\s*\([^)]*\)\s*(?:->\s*[^:]+)?:/m`
 * finds it. That pattern scans to the end of the text from every "def f("
 * without a ")" (and every "->" without a ":"); here the searches for ")"
 * and ":" only move forwards.
 */
export function hasPythonDef(text: string): boolean {
  let close = -1;
  let colon = -1;
  let checked = -1;
  PYTHON_DEF_HEAD.lastIndex = 0;
  for (let m = PYTHON_DEF_HEAD.exec(text); m !== null; m = PYTHON_DEF_HEAD.exec(text)) {
    const open = m.index + m[0].length - 1;
    if (close <= open) close = text.indexOf(")", open + 1);
    if (close < 0) return false;
    if (close === checked) continue;
    checked = close;
    let k = close + 1;
    while (k < text.length && /\s/.test(text[k]!)) k++;
    if (text[k] === ":") return true;
    if (text.startsWith("->", k)) {
      if (colon < k + 2) colon = text.indexOf(":", k + 2);
      if (colon < 0) return false;
      if (colon > k + 2) return true;
    }
  }
  return false;
}

/**
 * A GraphQL operation, as `/^\s*(?:query|mutation|subscription|fragment)\s+\w*\s*(?:\([^)]*\))?\s*\{/m`
 * finds it, with the search for the arguments' ")" moving only forwards.
 */
export function hasGraphqlOperation(text: string): boolean {
  let close = -2; // -1: no ")" after the last search.
  let checked = -1;
  GRAPHQL_HEAD.lastIndex = 0;
  for (let m = GRAPHQL_HEAD.exec(text); m !== null; m = GRAPHQL_HEAD.exec(text)) {
    const next = m.index + m[0].length;
    GRAPHQL_HEAD.lastIndex = m.index + 1; // The name may be the next line's own head.
    if (text[next] === "{") return true;
    if (text[next] !== "(") continue;
    if (close !== -1 && close <= next) close = text.indexOf(")", next + 1);
    if (close < 0) continue; // A later head may still open its braces at once.
    if (close === checked) continue;
    checked = close;
    let k = close + 1;
    while (k < text.length && /\s/.test(text[k]!)) k++;
    if (text[k] === "{") return true;
  }
  return false;
}

/**
 * An include line, as `/^\s*#include\s*[<"][^>"]+[>"]/m` finds it, with the
 * search for the closing ">" or quote moving only forwards.
 */
export function hasCInclude(text: string): boolean {
  let close = -2; // -1: no ">" or quote after the last search.
  C_INCLUDE_HEAD.lastIndex = 0;
  for (let m = C_INCLUDE_HEAD.exec(text); m !== null; m = C_INCLUDE_HEAD.exec(text)) {
    const name = m.index + m[0].length;
    if (close !== -1 && close < name) {
      const gt = text.indexOf(">", name);
      const quote = text.indexOf('"', name);
      close = gt < 0 ? quote : quote < 0 ? gt : Math.min(gt, quote);
    }
    if (close < 0) return false;
    if (close > name) return true;
  }
  return false;
}

/**
 * A Ruby method with an "end" on a later line, as
 * `/^\s*def\s+\w+[\s\S]*\n\s*end\b/m` finds it. The first "def" decides:
 * a later one has less text after it. Written as that pattern, each "def"
 * scans to the end of the text.
 */
export function hasRubyBlock(text: string): boolean {
  const head = RUBY_DEF_HEAD.exec(text);
  if (head === null) return false;
  RUBY_END_LINE.lastIndex = head.index + head[0].length;
  return RUBY_END_LINE.test(text);
}

/** The line-start tests, for the check that they answer as their "(?:^|\n)\s*" forms. */
export const lineStartPatterns: Readonly<Record<string, RegExp>> = {
  DOCKER_FROM, DOCKER_INSTRUCTION, SQL, PHP, RUST, GO, PYTHON, CSHARP, JAVA, SWIFT, KOTLIN, SCRIPT, BASH,
  CSS_AT_RULE, TOML_TABLE, TOML_PAIR,
};

const MARKDOWN = /(?:^|\n)#{1,6}\s+\S|```[a-z]*\n|\*\*[^*]+\*\*/m;
const LINK_TARGET = /\]\(https?:\/\//g;

/**
 * A Markdown link to a web address, as `/\[[^\]]+\]\(https?:\/\//` finds it
 * (a "[", text without "]", then "](http"), in linear time: that pattern
 * scans to the end of the text from every "[" of a text with no link.
 */
export function hasMarkdownLink(text: string): boolean {
  LINK_TARGET.lastIndex = 0;
  for (let m = LINK_TARGET.exec(text); m !== null; m = LINK_TARGET.exec(text)) {
    const previousClose = text.lastIndexOf("]", m.index - 1);
    const open = text.indexOf("[", previousClose + 1);
    if (open >= 0 && open <= m.index - 2) return true;
  }
  return false;
}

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

const isWhiteSpace = (c: string) => /\s/.test(c);
const isLineTerminator = (c: string) => c === "\n" || c === "\r" || c === "\u2028" || c === "\u2029";
const isSelectorCharacter = (c: string) => /[a-zA-Z0-9_-]/.test(c);

/**
 * True when a line starts (after white space) with a selector word, "." or
 * "#" allowed before it, then a brace, and inside the rule a colon with a
 * value ended by a semicolon: `/(?:^|\n)\s*[.#]?[a-zA-Z0-9_-]+\s*\{[^}]*:\s*[^;]+;/m`.
 * Written as that pattern, a text of colons without semicolons costs cubic
 * time; this gives the same answer in one pass.
 */
export function hasCssRule(text: string): boolean {
  const lastSemicolon = text.lastIndexOf(";");
  if (lastSemicolon < 0) return false;
  // A colon serves when a value follows it: something other than ";" and then a ";".
  const goodColonsBefore = new Int32Array(text.length + 1);
  for (let i = 0; i < text.length; i++) {
    const good = text[i] === ":" && text[i + 1] !== ";" && lastSemicolon > i + 1;
    goodColonsBefore[i + 1] = goodColonsBefore[i]! + (good ? 1 : 0);
  }
  let close = -1; // The first "}" at or after the current brace.
  for (let brace = text.indexOf("{"); brace >= 0; brace = text.indexOf("{", brace + 1)) {
    if (close < brace) {
      close = text.indexOf("}", brace);
      if (close < 0) close = text.length;
    }
    if (goodColonsBefore[close]! - goodColonsBefore[brace + 1]! === 0) continue;
    // The selector: white space, a word, an optional "." or "#", then only
    // white space back to a line start or the start of the text.
    let i = brace - 1;
    while (i >= 0 && isWhiteSpace(text[i]!)) i--;
    const wordEnd = i;
    while (i >= 0 && isSelectorCharacter(text[i]!)) i--;
    if (i === wordEnd) continue;
    if (i >= 0 && (text[i] === "." || text[i] === "#")) i--;
    let lineStart = i < 0;
    while (i >= 0 && isWhiteSpace(text[i]!)) {
      if (isLineTerminator(text[i]!)) lineStart = true;
      i--;
    }
    if (lineStart || i < 0) return true;
  }
  return false;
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
  if (hasGraphqlOperation(t)) return "graphql";
  if (XML.test(t)) return "xml";
  if (HTML.test(t)) return "html";
  if (RUST.test(t)) return "rust";
  if (mayBeGo(t) && (GO.test(t) || hasGoMethod(t))) return "go";
  if (hasPythonDef(t) || PYTHON.test(t)) return "python";
  if (hasCInclude(t) || C_FAMILY.test(t)) return CPP_ONLY.test(t) ? "cpp" : "c";
  if (CSHARP.test(t)) return "csharp";
  if (JAVA.test(t)) return "java";
  if (SWIFT.test(t)) return "swift";
  if (KOTLIN.test(t)) return "kotlin";
  if (mayBeRuby(t) && (hasRubyBlock(t) || RUBY.test(t))) return "ruby";
  if (SCRIPT.test(t) || ARROW_BLOCK.test(t)) return scriptFlavour(t);
  if (BASH.test(t)) return "bash";
  if (CSS_AT_RULE.test(t) || hasCssRule(t)) return "css";
  if (TOML_TABLE.test(t) && TOML_PAIR.test(t)) return "toml";
  if (looksLikeYaml(t)) return "yaml";
  if (MARKDOWN.test(t) || hasMarkdownLink(t)) return "markdown";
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
