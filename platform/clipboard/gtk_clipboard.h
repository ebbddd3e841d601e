#pragma once

// The system clipboard through GTK 3 (the X11 CLIPBOARD selection, or the
// Wayland data device when GTK runs on Wayland).
//
// GTK belongs to the UI thread, so every GTK call of a handle runs on the main
// loop. A handle used from another thread hands each operation to the main
// loop through `dispatch` and waits for the answer at most the time limit; a
// handle used on the UI thread itself runs the operation there and iterates
// the main loop until the answer arrives, also at most the time limit.
//
// A read takes a hidden window (the one the last answered read used, or a new
// one) and is abandoned when the owner has not answered by the time limit; an
// abandoned read's window is destroyed, never used again, so an owner that
// never answers delays one read and never blocks later reads, the UI or other
// threads. The type list is read once per owner: while the owner-change count
// stays the same, a handle answers it from the last read. A text or image
// type chosen from a list is asked only of the owner that listed it: when the
// clipboard changed hands in between, the new owner's list is read first. A
// text read under a new owner hands both reads to the main loop at once: the
// main loop asks for the text as soon as the list is in.
//
// Thread safety: as Clipboard; the main loop must be running (or be run by
// the calling thread) for any operation to complete.

#include <chrono>
#include <cstddef>
#include <functional>

#include "platform/clipboard/clipboard.h"
#include "platform/core/app_handle.h"

namespace quillane {

// Runs a task on the UI thread later (AppHandle::dispatch). Empty: the GLib
// default main context is used directly.
using MainLoopDispatch = std::function<void(std::function<void()>)>;

struct GtkClipboardOptions {
  // The longest a read may take before it answers Failed.
  std::chrono::milliseconds read_time_limit{1500};
  // Data longer than this is dropped (the read answers Failed).
  std::size_t max_read_bytes = 64u * 1024u * 1024u;
};

// The process-wide owner-change count every handle reports (nothing where the
// platform does not report owner changes, or before the first handle was
// opened). Any thread.
std::optional<std::uint64_t> gtk_clipboard_owner_changes();

// Waits until the owner-change count differs from `seen` or `timeout` has
// passed; true when it changed. Without a known count (nothing reported, or
// `seen` empty) it only waits out the time. Any thread but the UI thread.
bool gtk_clipboard_wait_for_owner_change(std::optional<std::uint64_t> seen, std::chrono::milliseconds timeout);

ClipboardPtr open_gtk_clipboard(MainLoopDispatch dispatch, std::string* error, GtkClipboardOptions options = {});

// Opens handles for a worker thread that post their GTK calls to the
// application's UI thread. Once the application is gone the calls are
// dropped and every operation answers Failed at its time limit.
ClipboardOpener gtk_clipboard_opener(const AppHandlePtr& app);

}  // namespace quillane
