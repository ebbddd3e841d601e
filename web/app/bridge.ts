// The one module that talks to the native shell. The shell injects an IPC
// object into every document it serves; when it is absent the page runs as a
// preview in an ordinary browser and each wrapper elsewhere falls back.

export interface ShellEvent<T> {
  event: string;
  payload: T;
}

export type EventHandler<T> = (event: ShellEvent<T>) => void;

interface InjectedIpc {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: ShellEvent<unknown>) => void): Promise<number>;
  unlisten(event: string, id: number): Promise<void>;
}

declare global {
  interface Window {
    __quillane_ipc?: InjectedIpc;
  }
}

function ipc(): InjectedIpc | undefined {
  return typeof window === "undefined" ? undefined : window.__quillane_ipc;
}

export function isNativeShell(): boolean {
  return ipc() !== undefined;
}

/** Calls a shell command; rejects with an Error whose message is the shell's error text. */
export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = ipc();
  if (!bridge) throw new Error(`Command ${command} needs the native shell`);
  return (await bridge.invoke(command, args)) as T;
}

/** Subscribes to a shell event; resolves to the operation that ends the subscription. */
export async function listen<T>(event: string, handler: EventHandler<T>): Promise<() => void> {
  const bridge = ipc();
  if (!bridge) return () => {};
  const id = await bridge.listen(event, handler as EventHandler<unknown>);
  let done = false;
  return () => {
    if (done) return;
    done = true;
    void bridge.unlisten(event, id).catch(() => {});
  };
}

/** Hands a URL to the desktop's default handler (http, https, mailto and tel only). */
export async function openUrl(url: string): Promise<void> {
  await invoke("framework/opener.open_url", { url });
}
