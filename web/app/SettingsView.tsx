// The settings view: the account card, the behaviour and appearance
// switches, the vault's lock state and the platform details.

import type { ComponentChildren } from "preact";
import type { PlatformInfo } from "./bridge";
import { Icon } from "./icons";
import type { DesktopConfig, ThemePreference } from "./storage";

function Switch({ on, label, onToggle }: { on: boolean; label: string; onToggle(): void }) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on}
      aria-label={label}
      class={on ? "ql-switch on" : "ql-switch"}
      onClick={onToggle}
    >
      <span class="ql-switch-thumb" />
    </button>
  );
}

function Row({ children, control }: { children: ComponentChildren; control: ComponentChildren }) {
  return (
    <div class="settings-row">
      <div class="settings-row-label">{children}</div>
      {control}
    </div>
  );
}

const themes: ThemePreference[] = ["system", "light", "dark"];

export function SettingsView({ config, capturePaused, platformInfo, account, vaultUnlocked = false, onLockVault, onBack, onUpdateConfig, onTogglePause, onToast }: {
  config: DesktopConfig;
  capturePaused: boolean;
  platformInfo: PlatformInfo | null;
  /** The account card: who is signed in, or the sign-in form. */
  account?: ComponentChildren;
  vaultUnlocked?: boolean;
  onLockVault?(): void;
  onBack(): void;
  onUpdateConfig(patch: Partial<DesktopConfig>): void;
  onTogglePause(): void;
  onToast(text: string): void;
}) {
  return (
    <div class="auth-panel">
      <div class="settings-header">
        <div>
          <div class="settings-title">Account &amp; Desktop Sync</div>
          <div class="settings-subtitle">Sync clips copied from Terminal, VS Code, Slack, and every native app.</div>
        </div>
        <button type="button" class="btn-secondary" onClick={onBack}>
          Back to Clips
        </button>
      </div>
      {account}
      <div class="ql-card-group">
        <div class="card-title">Behavior &amp; Appearance</div>
        <Row
          control={
            <Switch
              on={config.hideOnCopy}
              label="Hide picker to tray after copying (Enter)"
              onToggle={() => onUpdateConfig({ hideOnCopy: !config.hideOnCopy })}
            />
          }
        >
          Hide picker to tray after copying (Enter)
        </Row>
        <Row
          control={
            <Switch
              on={config.autoDetectApiKeys}
              label="Detect API Keys → Secret Vault"
              onToggle={() => {
                const on = !config.autoDetectApiKeys;
                onUpdateConfig({ autoDetectApiKeys: on });
                onToast(on ? "API key vault detection ON" : "API key vault detection OFF");
              }}
            />
          }
        >
          Detect API Keys → Secret Vault
          <div class="settings-row-note">Prompt E2EE vault for 35+ key formats (npm, Stripe, Cloudflare, OpenAI…)</div>
        </Row>
        <Row control={<Switch on={capturePaused} label="Pause OS clipboard capture" onToggle={onTogglePause} />}>
          Pause OS clipboard capture
        </Row>
        <Row
          control={
            <div class="theme-tabs" role="radiogroup" aria-label="Theme">
              {themes.map((theme) => (
                <button
                  key={theme}
                  type="button"
                  role="radio"
                  aria-checked={config.theme === theme}
                  class={config.theme === theme ? "tab-btn active" : "tab-btn"}
                  onClick={() => onUpdateConfig({ theme })}
                >
                  {theme[0].toUpperCase() + theme.slice(1)}
                </button>
              ))}
            </div>
          }
        >
          Theme
        </Row>
        {vaultUnlocked ? (
          <div class="vault-row">
            <span class="vault-row-text">Secret Vault unlocked in memory</span>
            <button type="button" class="btn-secondary" onClick={onLockVault}>
              <Icon name="lock" size={13} />
              Lock Vault
            </button>
          </div>
        ) : null}
        {platformInfo ? (
          <div class="platform-line">
            OS: {platformInfo.os}/{platformInfo.arch} · Session: {platformInfo.sessionType} · Hotkey: {platformInfo.hotkeyLabel}
          </div>
        ) : null}
      </div>
    </div>
  );
}
