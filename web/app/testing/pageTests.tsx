// Set-up shared by the component tests that render the whole page: a cleared
// storage and a fresh fake shell for every test, the stand-in service once
// for a file, and the page opened on its account settings.

import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/preact";
import { afterAll, afterEach, beforeAll, beforeEach, expect, vi } from "vitest";
import { startStandIn } from "../../sync/testing/standIn";
import type { StandIn } from "../../sync/testing/standIn";
import { App } from "../App";
import type { ServerClient } from "../serverClient";
import { createAppStore } from "../store/appStore";
import { FakeShell } from "./fakeShell";

/** Generous bounds: the machine running these may be loaded. */
export const patient = { timeout: 15_000 };

interface PageTestHooks {
  /** Run after the storage is cleared, before the shell is installed. */
  seed?: () => void;
  /** Run last after every test. */
  after?: () => Promise<unknown>;
}

/** For every test of the calling file: a cleared storage and a fresh fake
 * shell; after it the render is cleaned up, the shell removed and real
 * timers restored. */
export function usePageWithShell({ seed, after }: PageTestHooks = {}): { readonly shell: FakeShell } {
  let shell: FakeShell;
  vi.setConfig({ testTimeout: 60_000 });
  beforeEach(() => {
    localStorage.clear();
    seed?.();
    shell = new FakeShell().install();
  });
  afterEach(async () => {
    cleanup();
    shell.uninstall();
    vi.useRealTimers();
    await after?.();
  });
  return {
    get shell() {
      return shell;
    },
  };
}

/** One stand-in service for all the tests of the calling file. */
export function useStandInService(): { readonly standIn: StandIn } {
  let standIn: StandIn;
  beforeAll(async () => {
    standIn = await startStandIn();
  });
  afterAll(() => standIn.close());
  return {
    get standIn() {
      return standIn;
    },
  };
}

/** Renders the page with a cloud whose sync is a spy, waits until it listens
 * for the browser's sign-in callback and opens "Account & Settings". */
export async function openAccountSettings(shell: FakeShell, server?: ServerClient) {
  const cloud = { syncNow: vi.fn(async () => {}), uploadNewCapture: async () => {}, setClipPinned: async () => true, deleteServerClip: async () => true, startBackgroundSync: () => () => {} };
  const store = createAppStore({ cloud, server });
  render(<App store={store} />);
  await waitFor(() => expect(shell.isListening("desktop-oauth-callback")).toBe(true), patient);
  fireEvent.click(screen.getByRole("button", { name: "Account & Settings" }));
  return { store, cloud };
}
