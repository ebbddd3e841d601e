// Build-time settings shared with the native shell. The JSON file is the one
// place they are written down; the bundler and the test runner import it
// natively, and the declaration below gives it a type for the compiler.
import settings from "../../config/build-settings.json";

export interface BuildSettings {
  productServerOrigin: string;
  authHost: string;
  realtimeDomain: string;
  liveKeyPrefix: string;
  /** How long a browser sign-in waits; 180 s unless a build for the tests names a shorter time. */
  browserSignInTimeoutMs?: number;
}

export const buildSettings: BuildSettings = settings;
