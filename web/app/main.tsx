import { render } from "preact";
import { useEffect, useState } from "preact/hooks";
import { invoke, isNativeShell } from "./bridge";
import "./style.css";

interface PlatformInfo {
  os: string;
  arch: string;
  sessionType: string;
  sourceTag: string;
  hotkeyLabel: string;
  isGnomeWayland: boolean;
}

function App() {
  const [info, setInfo] = useState<PlatformInfo | null>(null);
  useEffect(() => {
    if (!isNativeShell()) return;
    invoke<PlatformInfo>("get_platform_info").then(setInfo, () => {});
  }, []);
  return (
    <main class="app" data-drag-region>
      <h1>Quillane</h1>
      <p class="platform-line">
        {info ? `${info.os} · ${info.arch} · ${info.sessionType} · ${info.hotkeyLabel}` : "…"}
      </p>
    </main>
  );
}

const root = document.getElementById("root");
if (root) render(<App />, root);
