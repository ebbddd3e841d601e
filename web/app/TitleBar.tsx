import type { ComponentChildren } from "preact";
import type { CollectionRecord } from "../sync/types";
import { CollectionSelector } from "./CollectionSelector";
import { Icon, Logo } from "./icons";
import type { ResolvedTheme } from "./theme";
import { Tooltip } from "./Tooltip";

export interface TitleBarProps {
  pro: boolean;
  collections: readonly CollectionRecord[];
  activeCollectionId: string | null;
  onChooseCollection(id: string | null): void;
  paused: boolean;
  onTogglePause(): void;
  signedIn: boolean;
  syncing: boolean;
  onSync(): void;
  theme: ResolvedTheme;
  onToggleTheme(): void;
  onOpenDashboard(): void;
  inSettings: boolean;
  onToggleSettings(): void;
  native: boolean;
  onHide(): void;
}

function HeaderButton({ label, onClick, active, children }: {
  label: string;
  onClick(): void;
  active?: boolean;
  children: ComponentChildren;
}) {
  return (
    <Tooltip label={label}>
      <button type="button" class={active ? "icon-btn active" : "icon-btn"} aria-label={label} onClick={onClick}>
        {children}
      </button>
    </Tooltip>
  );
}

export function TitleBar(props: TitleBarProps) {
  const pauseTip = props.paused ? "Resume system clipboard capture" : "Pause system clipboard capture";
  return (
    <header class="titlebar" data-drag-region>
      <div class="brand-group" data-drag-region>
        <Logo />
        <div class="brand-stack">
          <span class="brand-name">
            Quill<span class="brand-accent">ane</span>
          </span>
          <span class={props.pro ? "plan-pill pro" : "plan-pill free"}>{props.pro ? "PRO" : "FREE"}</span>
        </div>
        {props.collections.length > 0 ? (
          <CollectionSelector
            collections={props.collections}
            activeCollectionId={props.activeCollectionId}
            onChoose={props.onChooseCollection}
          />
        ) : null}
        <Tooltip label={pauseTip}>
          <button
            type="button"
            class={props.paused ? "status-pill paused" : "status-pill"}
            aria-label={pauseTip}
            onClick={props.onTogglePause}
          >
            <span class="status-dot" />
            {props.paused ? "Paused" : "Live"}
          </button>
        </Tooltip>
      </div>
      <div class="header-actions">
        <HeaderButton label={props.paused ? "Resume capture" : "Pause capture"} onClick={props.onTogglePause}>
          <Icon name={props.paused ? "play" : "pause"} />
        </HeaderButton>
        {props.signedIn ? (
          <HeaderButton label="Sync with cloud" onClick={props.onSync}>
            <Icon name="refresh" class={props.syncing ? "spin" : undefined} />
          </HeaderButton>
        ) : null}
        <HeaderButton
          label={props.theme === "dark" ? "Switch to light mode" : "Switch to dark mode"}
          onClick={props.onToggleTheme}
        >
          <Icon name={props.theme === "dark" ? "sun" : "moon"} />
        </HeaderButton>
        <HeaderButton label="Open Web Dashboard" onClick={props.onOpenDashboard}>
          <Icon name="external" />
        </HeaderButton>
        <HeaderButton label="Account & Settings" onClick={props.onToggleSettings} active={props.inSettings}>
          <Icon name="gear" />
        </HeaderButton>
        {props.native ? (
          <HeaderButton label="Hide to tray (Esc)" onClick={props.onHide}>
            <Icon name="minimize" />
          </HeaderButton>
        ) : null}
      </div>
    </header>
  );
}
