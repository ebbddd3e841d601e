// What every part of the stand-in shares.

import type { Faults } from "./faults";
import type { Store } from "./store";

export interface ServiceSettings {
  /** Sign-ups wait for an e-mail confirmation instead of signing in. */
  requireEmailConfirmation: boolean;
  /** New WebSocket connections are refused while set. */
  refuseRealtime: boolean;
}

export interface ServiceState {
  store: Store;
  faults: Faults;
  settings: ServiceSettings;
  anonKey: string;
  /** The origin the service is reached at, once it listens. */
  origin(): string;
  /** Requests seen, by "METHOD path". */
  requestCounts: Map<string, number>;
}
