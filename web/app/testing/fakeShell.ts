// A stand-in for the native shell's injected bridge object, for component
// tests: it answers commands, records them and lets a test emit events.

import type { ShellEvent } from "../bridge";
import { textClipRecord } from "../../sync/testing/clipRecord";
import type { ClipRecord } from "../../sync/types";

export interface RecordedCall {
  command: string;
  args: Record<string, unknown>;
}

type Handler = (event: ShellEvent<unknown>) => void;

export class FakeShell {
  readonly calls: RecordedCall[] = [];
  private readonly listeners = new Map<string, Map<number, Handler>>();
  private nextId = 1;
  /** Overrides of command answers; a thrown error becomes the rejection. */
  readonly answers: Record<string, (args: Record<string, unknown>) => unknown> = {
    get_platform_info: () => ({
      os: "linux",
      arch: "x86_64",
      sessionType: "x11",
      sourceTag: "desktop:linux",
      hotkeyLabel: "Ctrl+Shift+V",
      isGnomeWayland: false,
    }),
    get_capture_paused: () => false,
  };

  install(): this {
    window.__quillane_ipc = {
      invoke: async (command, args) => {
        this.calls.push({ command, args });
        const answer = this.answers[command];
        return answer ? answer(args) : null;
      },
      listen: async (event, handler) => {
        const id = this.nextId++;
        if (!this.listeners.has(event)) this.listeners.set(event, new Map());
        this.listeners.get(event)!.set(id, handler);
        return id;
      },
      unlisten: async (event, id) => {
        this.listeners.get(event)?.delete(id);
      },
    };
    return this;
  }

  uninstall(): void {
    delete window.__quillane_ipc;
  }

  isListening(event: string): boolean {
    return (this.listeners.get(event)?.size ?? 0) > 0;
  }

  emit(event: string, payload: unknown): void {
    for (const handler of [...(this.listeners.get(event)?.values() ?? [])]) handler({ event, payload });
  }

  commands(name: string): RecordedCall[] {
    return this.calls.filter((call) => call.command === name);
  }
}

let counter = 0;

/** A stored clip with sensible defaults. */
export function clip(fields: Partial<ClipRecord> = {}): ClipRecord {
  counter++;
  return {
    ...textClipRecord({
      id: `clip-${counter}`,
      user_id: "local",
      content: `Clip number ${counter}`,
      content_hash: `hash-${counter}`,
      source_domain: "app:Terminal",
      created_at: new Date().toISOString(),
      last_copied_at: new Date().toISOString(),
    }),
    ...fields,
  };
}

export function textChange(content: string, contentHash: string, sourceDomain = "app:Terminal") {
  return {
    kind: "text",
    content,
    contentHash,
    imageBase64: null,
    width: null,
    height: null,
    sourceDomain,
    copiedAt: new Date().toISOString(),
  };
}
