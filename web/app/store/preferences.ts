// The user's preferences and the theme they resolve to. The theme is applied
// to the document as soon as the preferences are read, before the first
// paint, and again whenever the preference changes.

import { loadConfig, mergeConfig, saveConfig } from "../storage";
import type { DesktopConfig } from "../storage";
import { applyTheme } from "../theme";
import type { ResolvedTheme } from "../theme";
import { cell } from "./cell";

export function createPreferences() {
  const config = cell<DesktopConfig>(loadConfig());
  const theme = cell<ResolvedTheme>(applyTheme(config.get().theme));

  /** Merges the patch into the current preferences and saves them. */
  function updateConfig(patch: Partial<DesktopConfig>): void {
    const previous = config.get();
    const next = mergeConfig(previous, patch);
    saveConfig(next);
    config.set(next);
    if (next.theme !== previous.theme) theme.set(applyTheme(next.theme));
  }

  return { config, theme, updateConfig };
}

export type Preferences = ReturnType<typeof createPreferences>;
