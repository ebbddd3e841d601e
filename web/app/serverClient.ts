// What the page asks of the product server for signing in and for the vault,
// as one record, so a test or a preview can stand in for the real client.

import { createSecretClip, encryptExistingClip, fetchEncryptedSecret, fetchVaultKeys } from "../sync/endpoints";
import { signIn } from "../sync/signIn";
import type { DesktopSession } from "../sync/types";
import type { EncryptedSecretResult, SavedClipResult, VaultKeyInfo } from "../vault/api";
import type { SignInOutcome } from "./signInFlows";
import type { SignInMode } from "./store/signIn";

export type SessionChanged = (session: DesktopSession) => void;

export interface ServerClient {
  signIn(mode: SignInMode, email: string, password: string, configuredServerUrl: string): Promise<SignInOutcome>;
  fetchVaultKeys(session: DesktopSession, onSessionChanged?: SessionChanged): Promise<VaultKeyInfo | null>;
  fetchEncryptedSecret(session: DesktopSession, id: string, onSessionChanged?: SessionChanged): Promise<EncryptedSecretResult>;
  createSecretClip(
    session: DesktopSession,
    secret: { ciphertext: string; label: string; kind: string; source: string | null },
    onSessionChanged?: SessionChanged,
  ): Promise<SavedClipResult>;
  encryptExistingClip(
    session: DesktopSession,
    id: string,
    secret: { ciphertext: string; label: string; kind: string },
    onSessionChanged?: SessionChanged,
  ): Promise<SavedClipResult>;
}

const unreachable = async (): Promise<never> => {
  throw new Error("Unable to reach Quillane");
};

/** A client for builds without the server: every call fails as if the server were out of reach. */
export const offlineServer: ServerClient = {
  signIn: unreachable,
  fetchVaultKeys: unreachable,
  fetchEncryptedSecret: unreachable,
  createSecretClip: unreachable,
  encryptExistingClip: unreachable,
};

/** The product's service, reached with the page's own client. */
export const onlineServer: ServerClient = {
  signIn,
  fetchVaultKeys,
  fetchEncryptedSecret,
  createSecretClip,
  encryptExistingClip,
};
