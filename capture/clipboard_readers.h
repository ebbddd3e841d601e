#pragma once

// One-off reads of the clipboard: the Wayland reader through wl-paste (used
// when the window gains the focus on Wayland, and first by the on-demand
// capture), and the on-demand capture "capture_clipboard_now". Both end in
// the change detection, so neither announces content another path already
// announced. No path fails outward: anything unreadable gives false.
//
// Thread safety: capture_via_wl_paste on any thread (it opens its own
// active-window probe); capture_clipboard_now on the UI thread, where the
// command bridge runs it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clipboard/clipboard.h"
#include "platform/core/app_handle.h"
#include "platform/core/command_result.h"
#include "platform/core/locked_cell.h"
#include "platform/process/outside_program.h"
#include "platform/x11/active_window.h"
#include "platform/core/desktop_state.h"
#include "platform/core/forgotten_content.h"

namespace quillane {

// The type names in wl-paste's type listing: its output decoded as UTF-8
// with replacement, split at LF with a CR ending a line dropped.
std::vector<std::string> offered_type_names(std::string_view listing);

// What the type names say the clipboard offers. (The password-manager hint
// is read by capture/password_manager_hint.h.)
struct OfferedKinds {
  bool text = false;  // a name starting with "text/plain", or "STRING" or "UTF8_STRING"
  bool png = false;   // a name that is "image/png" once trimmed
  // The offered text type the text is read in: UTF-8 plain text first, then
  // UTF8_STRING, any other plain text and last STRING. Naming it keeps a read
  // from pasting another kind when the clipboard changes after the listing
  // (wl-paste left to choose prints an image's bytes).
  std::string text_type;
};
OfferedKinds classify_offered_types(const std::vector<std::string>& names);

using ProgramRunner =
    std::function<ProgramRun(const std::string& name, const std::vector<std::string>& arguments,
                             const ProgramOptions& options)>;

// What the readers need from the platform; tests pass fakes.
struct ReaderServices {
  ProgramRunner run_program;
  std::function<bool()> is_wayland_session;
  std::function<std::unique_ptr<ActiveWindowProbe>()> open_probe;
  ClipboardOpener open_clipboard;
};

// The real services: outside programs from PATH, the session type from the
// environment, the session's window probe (the compositor's IPC on Sway and
// Hyprland, else X11) and the GTK clipboard.
ReaderServices real_reader_services(const AppHandlePtr& app);

// Reads the clipboard through wl-paste and announces new content; true when
// it emitted. Not a Wayland session, wl-paste missing or failing, nothing of
// a known kind offered, or content already recorded: false. Text wins over an
// image even when the text is not new. Content marked by a password manager
// is recorded and not announced.
bool capture_via_wl_paste(AppHandlePtr app, SharedText last_hash, SharedOptionalText last_source);
bool capture_via_wl_paste(EventSink& events, LockedCell<std::string>& last_hash,
                          LockedCell<std::optional<std::string>>& last_source, const ReaderServices& services);

// One new offer seen by the background watch of a data-control compositor
// (capture/data_control_watcher.h): read through wl-paste like the reader
// above, and in addition a copy made while the product's dashboard has the
// focus is recorded and not announced, as the X11 watcher does.
//
// `offer` counts the offers the watch has seen: content the user deleted from
// the history and now offered anew (a later count than at the deletion) is
// captured again, as a new owner of the X11 clipboard is.
bool capture_data_control_offer(EventSink& events, LockedCell<std::string>& last_hash,
                                LockedCell<std::optional<std::string>>& last_source, ForgottenCell& forgotten,
                                std::uint64_t offer, const ReaderServices& services);

// Records the hash of the text on the clipboard, read through wl-paste,
// without announcing it: text already there when the watch starts is not a
// new copy. Nothing else is read.
void prime_through_wl_paste(LockedCell<std::string>& last_hash, const ReaderServices& services);

// The command "capture_clipboard_now": not while paused; the Wayland reader
// first on Wayland, then one read through the clipboard library. Gives the
// JSON boolean: true when an event was emitted.
CommandResult capture_clipboard_now(DesktopState& state, AppHandlePtr app);
bool capture_clipboard_now(DesktopState& state, EventSink& events, const ReaderServices& services);

// Starts a detached focus-triggered Wayland read; the result is not used. A
// thread the system refuses is skipped (the next focus tries again).
void start_focus_triggered_capture(AppHandlePtr app, SharedText last_hash, SharedOptionalText last_source);

}  // namespace quillane
