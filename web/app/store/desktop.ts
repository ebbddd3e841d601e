// What the native shell has told the page: its platform and whether capture is paused.

import type { PlatformInfo } from "../bridge";
import { cell } from "./cell";

export function createDesktopState() {
  return {
    platformInfo: cell<PlatformInfo | null>(null),
    capturePaused: cell(false),
  };
}

export type DesktopState = ReturnType<typeof createDesktopState>;
