import type { ThemePreference } from "./storage";

export type ResolvedTheme = "light" | "dark";

/** "light" and "dark" stand; anything else follows the desktop's colour scheme. */
export function resolveTheme(theme: ThemePreference | string | null | undefined): ResolvedTheme {
  if (theme === "light" || theme === "dark") return theme;
  const dark = typeof matchMedia === "function" && matchMedia("(prefers-color-scheme: dark)").matches;
  return dark ? "dark" : "light";
}

/** Resolves the theme and writes it to the document element's data-theme attribute. */
export function applyTheme(theme: ThemePreference | string | null | undefined): ResolvedTheme {
  const resolved = resolveTheme(theme);
  document.documentElement.setAttribute("data-theme", resolved);
  return resolved;
}
