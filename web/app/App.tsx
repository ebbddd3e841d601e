// The application component: owns the UI state, wires the shell's events to
// it, and composes the views. Behaviour lives in the modules it imports.

import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { suggestTransforms } from "../logic/transforms";
import { normalizeOrigin } from "../sync/origin";
import type { ClipRecord, CollectionRecord, DesktopSession } from "../sync/types";
import { DetectionBar, SignInBar, VaultStatusBar } from "./Banners";
import type { PlatformInfo } from "./bridge";
import { hideWindow, isNativeShell, openExternal, showWindow } from "./bridge";
import { pendingSecretLifetimeMs } from "./capture";
import { createCaptureIntake } from "./captureIntake";
import type { PendingSecret } from "./capture";
import { ListedClipCard } from "./ClipCard";
import type { ClipCardHandlers } from "./ClipCard";
import { copiedMarkMs, createClipActions } from "./clipActions";
import { clipTypeOf, filterCounts, nextFilter, visibleClips } from "./clipView";
import type { FilterId } from "./clipView";
import { localOnlyCloud } from "./cloud";
import type { CloudActions } from "./cloud";
import { EmptyState } from "./EmptyState";
import { Footer } from "./Footer";
import { usePickerKeys } from "./keyboard";
import { useProgressiveCount } from "./progressive";
import { SearchSection } from "./SearchSection";
import { SettingsView } from "./SettingsView";
import { useStartup } from "./startup";
import type { StartupHandlers } from "./startup";
import { loadConfig, loadLocalClips, loadSession, mergeConfig, saveConfig, saveLocalClips, saveSession } from "./storage";
import type { DesktopConfig } from "./storage";
import { Suppression } from "./suppression";
import { applyTheme } from "./theme";
import type { ResolvedTheme } from "./theme";
import { TitleBar } from "./TitleBar";
import { Toast } from "./Toast";
import { TransformBar } from "./TransformBar";
import { createVaultPrompts } from "./vaultPrompts";

export const toastMs = 2_000;
export const searchFocusDelayMs = 20;
const maxOfferedTransforms = 6;

export type View = "picker" | "settings";

export interface AppProps {
  /** The cloud side; signed out or without sync, every action does nothing. */
  cloud?: CloudActions;
  /** Called with the session-expiry handler at start and with null at unmount. */
  registerSessionExpired?: (handler: (() => void) | null) => void;
}

export function App({ cloud = localOnlyCloud, registerSessionExpired }: AppProps) {
  const [config, setConfig] = useState<DesktopConfig>(loadConfig);
  const [session, setSession] = useState<DesktopSession | null>(loadSession);
  const [clips, setClips] = useState<ClipRecord[]>(loadLocalClips);
  const [collections] = useState<CollectionRecord[]>([]);
  const [platformInfo, setPlatformInfo] = useState<PlatformInfo | null>(null);
  const [view, setView] = useState<View>("picker");
  const [filter, setFilter] = useState<FilterId>("all");
  const [search, setSearch] = useState("");
  const [selectedIndex, setSelectedIndex] = useState(0);
  const [capturePaused, setCapturePausedState] = useState(false);
  const [syncing] = useState(false);
  const [sessionExpired, setSessionExpired] = useState(false);
  const [toast, setToast] = useState<string | null>(null);
  const [copiedClipId, setCopiedClipId] = useState<string | null>(null);
  const [pendingSecret, setPendingSecret] = useState<PendingSecret | null>(null);
  const [vaultBusy] = useState(false);
  const [vaultUnlocked] = useState(false);
  const [countdown] = useState<number | null>(null);
  const [, setSaveSheetOpen] = useState(false);
  // Resolved before the first paint, so a dark desktop never flashes light.
  const [theme, setTheme] = useState<ResolvedTheme>(() => applyTheme(config.theme));

  // Holders read by asynchronous callbacks so that they see the latest values.
  const configRef = useRef(config);
  const sessionRef = useRef(session);
  const clipsRef = useRef(clips);
  const pausedRef = useRef(capturePaused);
  configRef.current = config;
  sessionRef.current = session;
  clipsRef.current = clips;
  pausedRef.current = capturePaused;
  const toastTimer = useRef<ReturnType<typeof setTimeout>>();
  const copiedTimer = useRef<ReturnType<typeof setTimeout>>();
  const pendingTimer = useRef<ReturnType<typeof setTimeout>>();
  const suppression = useRef(new Suppression()).current;
  const pendingWork = useRef(new Set<ReturnType<typeof setTimeout>>()).current;
  const searchRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);

  const actions = useMemo(() => {
    const showToast = (text: string) => {
      clearTimeout(toastTimer.current);
      setToast(text);
      toastTimer.current = setTimeout(() => setToast(null), toastMs);
    };
    const updateClips = (change: (list: ClipRecord[]) => ClipRecord[]) => {
      const next = change(clipsRef.current);
      clipsRef.current = next;
      setClips(next);
      saveLocalClips(next);
    };
    const updateConfig = (patch: Partial<DesktopConfig>) => {
      const next = mergeConfig(configRef.current, patch);
      configRef.current = next;
      saveConfig(next);
      setConfig(next);
    };
    // Timers of the page that end with it.
    const later = (work: () => void, ms: number) => {
      const timer = setTimeout(() => {
        pendingWork.delete(timer);
        work();
      }, ms);
      pendingWork.add(timer);
    };

    const openSettings = () => setView("settings");
    // The search keeps the focus while the window is away, so the picker
    // comes back ready for typing in its very first frame.
    const hidePicker = () => {
      searchRef.current?.focus({ preventScroll: true });
      void hideWindow().catch(() => {});
    };
    const vault = createVaultPrompts({ session: () => sessionRef.current, showToast, openSettings });
    const clipActions = createClipActions({
      config: () => configRef.current,
      session: () => sessionRef.current,
      updateClips,
      capturePaused: () => pausedRef.current,
      setCapturePausedState: (paused) => {
        pausedRef.current = paused;
        setCapturePausedState(paused);
      },
      showToast,
      markCopied: (id) => {
        clearTimeout(copiedTimer.current);
        setCopiedClipId(id);
        copiedTimer.current = setTimeout(() => setCopiedClipId(null), copiedMarkMs);
      },
      openSecret: vault.openSecret,
      suppression,
      cloud,
      hideWindow: hidePicker,
      later,
    });

    const dropPendingSecret = () => {
      clearTimeout(pendingTimer.current);
      setPendingSecret(null);
      setSaveSheetOpen(false);
    };

    const { handleClipboardChange } = createCaptureIntake({
      config: () => configRef.current,
      session: () => sessionRef.current,
      updateClips,
      holdPendingSecret: (pending) => {
        setPendingSecret(pending);
        clearTimeout(pendingTimer.current);
        pendingTimer.current = setTimeout(() => {
          setPendingSecret(null);
          setSaveSheetOpen(false);
        }, pendingSecretLifetimeMs);
      },
      showPicker: () => {
        setView("picker");
        void showWindow().catch(() => {});
      },
      showToast,
      uploadNewCapture: (clip) => cloud.uploadNewCapture(clip),
    });

    const dashboardUrl = () =>
      `${normalizeOrigin(sessionRef.current?.serverUrl ?? configRef.current.serverUrl)}/dashboard`;

    const onSessionExpired = () => {
      saveSession(null);
      sessionRef.current = null;
      setSession(null);
      setSessionExpired(true);
      showToast("Cloud session expired — sign in again to sync to Dashboard");
    };

    const startup: StartupHandlers = {
      platformKnown: (info, paused) => {
        setPlatformInfo(info);
        pausedRef.current = paused;
        setCapturePausedState(paused);
      },
      clipboardChanged: handleClipboardChange,
      pickerShown: () => {
        setView("picker");
        setSelectedIndex(0);
        later(() => searchRef.current?.focus(), searchFocusDelayMs);
        void cloud.syncNow({ silent: true }).catch(() => {});
      },
      capturePausedChanged: (paused) => {
        pausedRef.current = paused;
        setCapturePausedState(paused);
      },
      dashboardRequested: () => void openExternal(dashboardUrl()).catch(() => {}),
      sessionExpired: onSessionExpired,
      stop: () => {
        clearTimeout(toastTimer.current);
        clearTimeout(copiedTimer.current);
        clearTimeout(pendingTimer.current);
        for (const timer of pendingWork) clearTimeout(timer);
        pendingWork.clear();
      },
    };

    return {
      ...clipActions,
      startup,
      vault,
      showToast,
      updateConfig,
      openSettings,
      dropPendingSecret,
      handleClipboardChange,
      dashboardUrl,
      onSessionExpired,
      hidePicker,
    };
  }, [cloud, suppression, pendingWork]);

  useStartup(actions.startup, cloud, registerSessionExpired);

  useLayoutEffect(() => setTheme(applyTheme(config.theme)), [config.theme]);

  const collectionMap = useMemo(() => new Map(collections.map((c) => [c.id, c])), [collections]);
  const counts = useMemo(() => filterCounts(clips), [clips]);
  const visible = useMemo(
    () => visibleClips(clips, { filter, search, activeCollectionId: config.activeCollectionId, collections: collectionMap }),
    [clips, filter, search, config.activeCollectionId, collectionMap],
  );
  const renderedCount = useProgressiveCount(visible, selectedIndex, `${filter}\n${config.activeCollectionId}\n${search}`);
  const selectedClip = selectedIndex < visible.length ? visible[selectedIndex] : undefined;

  const offeredTransforms = useMemo(() => {
    if (!selectedClip || selectedClip.is_secret) return [];
    const type = clipTypeOf(selectedClip);
    if (type === "image" || type === "component") return [];
    try {
      return suggestTransforms(selectedClip.content).slice(0, maxOfferedTransforms);
    } catch {
      return [];
    }
  }, [selectedClip]);

  const changeSearch = (text: string) => {
    setSearch(text);
    setSelectedIndex(0);
  };
  const changeFilter = (next: FilterId) => {
    setFilter(next);
    setSelectedIndex(0);
  };
  const chooseCollection = (id: string | null) => {
    actions.updateConfig({ activeCollectionId: id });
    setSelectedIndex(0);
  };

  // Keyboard: one handler on the window, reading the latest state.
  const keyState = useRef({ view, visible, selectedIndex, search, sheetOpen: false, selectedClip });
  keyState.current = { view, visible, selectedIndex, search, sheetOpen: false, selectedClip };
  usePickerKeys(
    () => {
      const state = keyState.current;
      if (state.view !== "picker" || state.sheetOpen) return null;
      return {
        index: state.selectedIndex,
        listLength: state.visible.length,
        hasSelection: Boolean(state.selectedClip),
        search: state.search,
      };
    },
    (action) => {
      switch (action.type) {
        case "select":
          setSelectedIndex(action.index);
          break;
        case "copy":
          if (keyState.current.selectedClip) void actions.copyClip(keyState.current.selectedClip, action.keepOpen);
          break;
        case "clearSearch":
          setSearch("");
          setSelectedIndex(0);
          break;
        case "hide":
          actions.hidePicker();
          break;
        case "nextFilter":
          setFilter((current) => nextFilter(current));
          setSelectedIndex(0);
          break;
      }
    },
    () => searchRef.current?.focus(),
  );

  // Hidden from outside (the shortcut, the tray): the search takes the focus too.
  useEffect(() => {
    const onVisibility = () => {
      if (document.hidden) searchRef.current?.focus({ preventScroll: true });
    };
    document.addEventListener("visibilitychange", onVisibility);
    return () => document.removeEventListener("visibilitychange", onVisibility);
  }, []);

  // Keep the selected card in view.
  useEffect(() => {
    const card = listRef.current?.querySelector<HTMLElement>(`[data-idx="${selectedIndex}"]`);
    card?.scrollIntoView?.({ block: "nearest" });
  }, [selectedIndex]);

  const cardHandlers = useMemo<ClipCardHandlers>(
    () => ({
      onCopy: (clip, keepOpen) => void actions.copyClip(clip, keepOpen),
      onSnip: (clip, format) => void actions.copySnip(clip, format),
      onEncrypt: (clip) => actions.vault.moveClipToVault(clip),
      onPin: (clip) => void actions.togglePin(clip),
      onDelete: (clip) => void actions.moveToTrash(clip),
      onHover: (index) => setSelectedIndex(index),
    }),
    [actions],
  );

  const signedIn = Boolean(session);
  const openSettings = actions.openSettings;

  return (
    <div class="app-shell">
      <TitleBar
        pro={session?.user?.plan_tier === "pro"}
        collections={collections}
        activeCollectionId={config.activeCollectionId}
        onChooseCollection={chooseCollection}
        paused={capturePaused}
        onTogglePause={() => void actions.toggleCapturePause()}
        signedIn={signedIn}
        syncing={syncing}
        onSync={() => void cloud.syncNow({ silent: false }).catch(() => {})}
        theme={theme}
        onToggleTheme={() => actions.updateConfig({ theme: theme === "dark" ? "light" : "dark" })}
        onOpenDashboard={() => void openExternal(actions.dashboardUrl()).catch(() => {})}
        inSettings={view === "settings"}
        onToggleSettings={() => setView(view === "settings" ? "picker" : "settings")}
        native={isNativeShell()}
        onHide={actions.hidePicker}
      />
      {view === "picker" ? (
        <>
          <SearchSection
            search={search}
            onSearch={changeSearch}
            inputRef={searchRef}
            hotkeyLabel={platformInfo?.hotkeyLabel ?? "Ctrl+Shift+V"}
            filter={filter}
            onFilter={changeFilter}
            counts={counts}
          />
          {pendingSecret ? (
            <DetectionBar
              pending={pendingSecret}
              busy={vaultBusy}
              onSave={() => actions.vault.savePendingSecret()}
              onDismiss={actions.dropPendingSecret}
            />
          ) : null}
          {!signedIn || sessionExpired ? <SignInBar expired={sessionExpired} onSignIn={openSettings} /> : null}
          {filter === "secret" ? (
            <VaultStatusBar unlocked={vaultUnlocked} onLock={() => actions.vault.lockVault(false)} />
          ) : null}
          {visible.length > 0 ? (
            <div class="clip-list" ref={listRef} role="list" aria-label="Clips">
              {visible.slice(0, renderedCount).map((clip, index) => (
                <ListedClipCard
                  key={clip.id}
                  clip={clip}
                  index={index}
                  selected={index === selectedIndex}
                  copied={copiedClipId === clip.id}
                  theme={theme}
                  collections={collectionMap}
                  handlers={cardHandlers}
                />
              ))}
            </div>
          ) : (
            <EmptyState filter={filter} search={search} signedIn={signedIn} onSignIn={openSettings} />
          )}
          {selectedClip && offeredTransforms.length > 0 ? (
            <TransformBar
              transforms={offeredTransforms}
              onApply={(transform) => void actions.copyTransformed(selectedClip, transform.id, transform.label)}
            />
          ) : null}
        </>
      ) : (
        <SettingsView
          config={config}
          capturePaused={capturePaused}
          platformInfo={platformInfo}
          onBack={() => setView("picker")}
          onUpdateConfig={actions.updateConfig}
          onTogglePause={() => void actions.toggleCapturePause()}
          onToast={actions.showToast}
        />
      )}
      <Footer email={session?.user?.email ?? null} countdown={countdown} onSignIn={openSettings} />
      <Toast text={toast} />
    </div>
  );
}
