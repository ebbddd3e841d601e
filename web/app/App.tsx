// The application component: composes the views over the application store.
// State and operations live in the store; this wires the views to them.

import { memo } from "preact/compat";
import { useCallback, useEffect, useMemo, useRef } from "preact/hooks";
import { suggestTransforms } from "../logic/transforms";
import { AccountCard } from "./AccountCard";
import { DetectionBar, SignInBar, VaultStatusBar } from "./Banners";
import { isNativeShell, openExternal } from "./bridge";
import type { ClipCardHandlers } from "./ClipCard";
import { ClipList } from "./ClipList";
import { filterCounts, isPlainClip } from "./clipView";
import type { FilterCounts } from "./clipView";
import type { CloudActions, CloudFactory } from "./cloud";
import type { ServerClient } from "./serverClient";
import { EmptyState } from "./EmptyState";
import { Footer } from "./Footer";
import { usePickerKeys } from "./keyboard";
import { createPointerTracker } from "./pointer";
import { releaseHeldRenders } from "./renderHold";
import { RevealSheet } from "./RevealSheet";
import { SaveSheet } from "./SaveSheet";
import { SearchSection } from "./SearchSection";
import { SettingsView } from "./SettingsView";
import { createAppStore } from "./store/appStore";
import type { AppStore } from "./store/appStore";
import { TitleBar } from "./TitleBar";
import { Toast } from "./Toast";
import { TransformBar } from "./TransformBar";
import { useCell } from "./useCell";

export { toastMs } from "./store/toast";
export { searchFocusDelayMs } from "./store/appStore";
export type { View } from "./store/picker";

const maxOfferedTransforms = 6;

// A capture changes the list and the selection, not what these show: they
// render again only when their own props change.
const TitleBarView = memo(TitleBar);
const SearchSectionView = memo(SearchSection);
const SignInBarView = memo(SignInBar);
const FooterView = memo(Footer);
const RevealSheetView = memo(RevealSheet);
const SaveSheetView = memo(SaveSheet);
const ToastView = memo(Toast);

function sameCounts(a: FilterCounts, b: FilterCounts): boolean {
  return a.pinned === b.pinned && a.component === b.component && a.secret === b.secret;
}

export interface AppProps {
  /** The cloud side, or what makes it from the state; without it every action does nothing. Read once, at mount. */
  cloud?: CloudActions | CloudFactory;
  /** The product server's client for signing in and the vault. Read once, at mount. */
  server?: ServerClient;
  /** Called with the session-expiry handler at start and with null at unmount. */
  registerSessionExpired?: (handler: (() => void) | null) => void;
  /** The application store; by default one of its own, made at mount. */
  store?: AppStore;
}

/** How many cards fit in the list's height (PageUp and PageDown move by this many). */
function cardsPerPage(list: HTMLElement | null): number {
  const card = list?.querySelector<HTMLElement>(".clip-card");
  if (!list || !card || card.offsetHeight <= 0 || list.clientHeight <= 0) return 5;
  return Math.max(1, Math.floor(list.clientHeight / card.offsetHeight));
}

export function App({ cloud, server, registerSessionExpired, store: given }: AppProps) {
  const store = useMemo(() => given ?? createAppStore({ cloud, server }), [given]);
  const { actions, picker } = store;

  useEffect(() => store.start({ registerSessionExpired }), [store, registerSessionExpired]);

  const config = useCell(store.preferences.config);
  const theme = useCell(store.preferences.theme);
  const session = useCell(store.session.session);
  const sessionExpired = useCell(store.session.expired);
  const syncing = useCell(store.session.syncing);
  const collections = useCell(store.session.collections);
  const clips = useCell(store.clips.list);
  const copiedClipId = useCell(store.clips.copiedClipId);
  const platformInfo = useCell(store.desktop.platformInfo);
  const capturePaused = useCell(store.desktop.capturePaused);
  const view = useCell(picker.view);
  const filter = useCell(picker.filter);
  const search = useCell(picker.search);
  const selectedIndex = useCell(picker.selectedIndex);
  const now = useCell(picker.now);
  const vault = useCell(store.vault.state);
  const signInForm = useCell(store.signIn.form);
  const toast = useCell(store.toast.text);

  const searchRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  useMemo(() => picker.bindSearchInput(() => searchRef.current), [picker]);

  const collectionMap = picker.collectionMap();
  const visible = picker.visible();
  const countsRef = useRef<FilterCounts | null>(null);
  const counts = useMemo(() => {
    const next = filterCounts(clips);
    if (!countsRef.current || !sameCounts(countsRef.current, next)) countsRef.current = next;
    return countsRef.current;
  }, [clips]);
  const selectedClip = picker.selectedClip();

  const fittingTransforms = useMemo(() => {
    if (!selectedClip || !isPlainClip(selectedClip)) return [];
    try {
      return suggestTransforms(selectedClip.content);
    } catch {
      return [];
    }
  }, [selectedClip]);
  const moreTransformsOpen = useCell(picker.moreTransformsOpen);
  const shown = useCell(picker.shown);

  const fittingTransformsRef = useRef(fittingTransforms);
  fittingTransformsRef.current = fittingTransforms;

  // Keyboard: one handler on the window, reading the store's latest state.
  usePickerKeys(
    () => {
      const sheets = store.vault.state.get();
      if (picker.view.get() !== "picker" || sheets.revealClip || (sheets.saveSheetOpen && sheets.pending)) return null;
      return {
        index: picker.selectedIndex.get(),
        listLength: picker.visible().length,
        hasSelection: Boolean(picker.selectedClip()),
        search: picker.search.get(),
        pageSize: () => cardsPerPage(listRef.current),
      };
    },
    (action) => {
      switch (action.type) {
        case "select":
          picker.selectedIndex.set(action.index);
          break;
        case "copy": {
          const clip = picker.selectedClip();
          if (clip) void actions.copyClip(clip, action.keepOpen);
          break;
        }
        case "clearSearch":
          picker.changeSearch("");
          break;
        case "hide":
          actions.hidePicker();
          break;
        case "nextFilter":
          actions.cycleFilter();
          break;
        case "previousFilter":
          actions.cycleFilterBack();
          break;
        case "delete": {
          const clip = picker.selectedClip();
          if (clip) void actions.moveToTrash(clip);
          break;
        }
        case "togglePin": {
          const clip = picker.selectedClip();
          if (clip) void actions.togglePin(clip);
          break;
        }
        case "moreTransforms":
          if (fittingTransformsRef.current.length > maxOfferedTransforms) picker.moreTransformsOpen.set(true);
          break;
      }
    },
    () => picker.focusSearch(),
  );

  const pointer = useMemo(createPointerTracker, []);

  // Hidden from outside (the shortcut, the tray): the search takes the focus
  // too, and wherever the pointer rests when the window comes back is where
  // it starts from, not a move.
  useEffect(() => {
    const onVisibility = () => {
      if (!document.hidden) return;
      picker.focusSearch({ preventScroll: true });
      pointer.forget();
    };
    document.addEventListener("visibilitychange", onVisibility);
    return () => document.removeEventListener("visibilitychange", onVisibility);
  }, [picker, pointer]);

  // The picker shown: what waited while the page was hidden renders now,
  // even before the page hears it is visible, so its first frame is current.
  useEffect(() => picker.shown.subscribe(releaseHeldRenders), [picker]);

  // Keep the selected card in view. The view renders nothing while the page
  // is hidden; when a show renders it before the page is visible again, the
  // selected card is still brought into view for that first frame.
  const scrolledForShow = useRef(shown);
  useEffect(() => {
    const showing = scrolledForShow.current !== shown;
    scrolledForShow.current = shown;
    if (!showing && document.hidden) return;
    const card = listRef.current?.querySelector<HTMLElement>(".clip-card.selected");
    card?.scrollIntoView?.({ block: "nearest" });
  }, [selectedIndex, shown]);

  const cardHandlers = useMemo<ClipCardHandlers>(() => {
    return {
      onCopy: (clip, keepOpen) => void actions.copyClip(clip, keepOpen),
      onSnip: (clip, format) => void actions.copySnip(clip, format),
      onEncrypt: (clip) => actions.vault.moveClipToVault(clip),
      onPin: (clip) => void actions.togglePin(clip),
      onDelete: (clip) => void actions.moveToTrash(clip),
      onPointerOver: (clip, at) => {
        if (!pointer.moved(at)) return;
        const index = picker.visible().indexOf(clip);
        if (index >= 0 && index !== picker.selectedIndex.get()) picker.selectedIndex.set(index);
      },
    };
  }, [actions, picker, pointer]);

  const signInHandlers = useMemo(() => {
    const flows = store.signIn;
    return {
      onGoogle: () => void flows.startGoogleSignIn(),
      onMode: flows.setMode,
      onEmail: flows.setEmail,
      onPassword: flows.setPassword,
      onForgotPassword: () => void openExternal(flows.forgotPasswordUrl()).catch(() => {}),
      onSubmit: (event: Event) => void flows.submitSignIn(event),
    };
  }, [store]);
  const revealHandlers = useMemo(
    () => ({
      onClose: store.vault.closeRevealSheet,
      onPassphrase: store.vault.setPassphrase,
      onUnlock: () => void store.vault.unlockAndReveal(),
      onToggleShow: store.vault.toggleShowPlaintext,
      onCopy: () => void store.vault.copySecret(),
    }),
    [store],
  );
  const saveHandlers = useMemo(
    () => ({
      onClose: store.vault.closeSaveSheet,
      onPassphrase: store.vault.setPassphrase,
      onSave: () => void store.vault.unlockAndSave(),
    }),
    [store],
  );

  const signedIn = Boolean(session);
  const openSettings = actions.openSettings;
  const togglePause = useCallback(() => void actions.toggleCapturePause(), [actions]);

  return (
    <div class="app-shell">
      <TitleBarView
        pro={session?.user?.plan_tier === "pro"}
        collections={collections}
        activeCollectionId={config.activeCollectionId}
        onChooseCollection={actions.chooseCollection}
        paused={capturePaused}
        onTogglePause={togglePause}
        signedIn={signedIn}
        syncing={syncing}
        onSync={actions.syncNow}
        theme={theme}
        onToggleTheme={actions.toggleTheme}
        onOpenDashboard={actions.openDashboard}
        inSettings={view === "settings"}
        onToggleSettings={actions.toggleSettings}
        native={isNativeShell()}
        onHide={actions.hidePicker}
      />
      {view === "picker" ? (
        <>
          <SearchSectionView
            search={search}
            onSearch={picker.changeSearch}
            inputRef={searchRef}
            hotkeyLabel={platformInfo?.hotkeyLabel ?? "Ctrl+Shift+V"}
            filter={filter}
            onFilter={picker.changeFilter}
            counts={counts}
          />
          {vault.pending ? (
            <DetectionBar
              pending={vault.pending}
              busy={vault.busy}
              onSave={() => void store.vault.savePendingSecret()}
              onDismiss={store.vault.dismissPendingSecret}
            />
          ) : null}
          {!signedIn || sessionExpired ? <SignInBarView expired={sessionExpired} onSignIn={openSettings} /> : null}
          {filter === "secret" ? (
            <VaultStatusBar unlocked={vault.unlocked} onLock={() => store.vault.lockVault(false)} />
          ) : null}
          {visible.length > 0 ? (
            <ClipList
              clips={visible}
              history={clips}
              query={`${filter}\n${config.activeCollectionId}\n${search}`}
              selectedIndex={selectedIndex}
              copiedClipId={copiedClipId}
              dark={theme === "dark"}
              collections={collectionMap}
              now={now}
              handlers={cardHandlers}
              listRef={listRef}
            />
          ) : (
            <EmptyState filter={filter} search={search} signedIn={signedIn} onSignIn={openSettings} />
          )}
          {selectedClip && fittingTransforms.length > 0 ? (
            <TransformBar
              transforms={fittingTransforms.slice(0, maxOfferedTransforms)}
              more={fittingTransforms.slice(maxOfferedTransforms)}
              moreOpen={moreTransformsOpen}
              onToggleMore={() => picker.moreTransformsOpen.update((open) => !open)}
              onCloseMore={() => {
                picker.moreTransformsOpen.set(false);
                picker.focusSearch();
              }}
              onApply={(transform) => void actions.copyTransformed(selectedClip, transform.id, transform.label)}
            />
          ) : null}
        </>
      ) : (
        <SettingsView
          config={config}
          capturePaused={capturePaused}
          platformInfo={platformInfo}
          account={
            <AccountCard
              session={session}
              form={signInForm}
              handlers={signInHandlers}
              onSignOut={store.signIn.signOut}
            />
          }
          vaultUnlocked={vault.unlocked}
          onLockVault={() => store.vault.lockVault(false)}
          onBack={() => picker.view.set("picker")}
          onUpdateConfig={actions.updateConfig}
          onTogglePause={() => void actions.toggleCapturePause()}
          onToast={actions.showToast}
        />
      )}
      <FooterView email={session?.user?.email ?? null} countdown={vault.countdown} onSignIn={openSettings} />
      <RevealSheetView vault={vault} handlers={revealHandlers} />
      <SaveSheetView vault={vault} handlers={saveHandlers} />
      <ToastView text={toast} />
    </div>
  );
}
