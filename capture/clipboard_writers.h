#pragma once

// The commands that put a clip back on the clipboard: "write_clipboard_text",
// "write_clipboard_secret" and "write_clipboard_image". Each records the content's hash in the last
// hash before writing, so no capture path reports the program's own write as
// a new copy. On Wayland wl-copy is tried first and the clipboard library is
// the silent fallback; elsewhere the library is used directly.
//
// Thread safety: the UI thread, where the command bridge runs commands; they
// block it until wl-copy exits or the library call returns.

#include <functional>
#include <string>
#include <vector>

#include "platform/clipboard/clipboard.h"
#include "platform/core/command_result.h"
#include "platform/process/outside_program.h"
#include "platform/core/desktop_state.h"

namespace quillane {

inline constexpr const char* kClipboardUnavailable = "Clipboard unavailable: ";
inline constexpr const char* kFailedToCopyText = "Failed to copy text: ";
inline constexpr const char* kInvalidImageBase64 = "Invalid image base64: ";
inline constexpr const char* kInvalidImageData = "Invalid image data: ";
inline constexpr const char* kFailedToCopyImage = "Failed to copy image: ";

// What the writers need from the platform; tests pass fakes.
struct WriterServices {
  std::function<ProgramRun(const std::string& name, const std::vector<std::string>& arguments,
                           const ProgramOptions& options)>
      run_program;
  std::function<bool()> is_wayland_session;
  ClipboardOpener open_clipboard;
};

WriterServices real_writer_services();

// Success with no value, or a failure whose message starts with one of the
// prefixes above.
CommandResult write_clipboard_text(DesktopState& state, const std::string& text);
CommandResult write_clipboard_text(DesktopState& state, const std::string& text, const WriterServices& services);

// A revealed secret: written as "write_clipboard_text" writes a text, and
// through the clipboard library also offered with the password-manager hint
// ("x-kde-passwordManagerHint" = "secret"), so clipboard managers that honour
// it, this program among them, keep it out of their history. wl-copy offers
// one type only, so on Wayland the text goes alone.
CommandResult write_clipboard_secret(DesktopState& state, const std::string& text);
CommandResult write_clipboard_secret(DesktopState& state, const std::string& text, const WriterServices& services);

// `data_url` is "data:" + media type + ";base64," + base64; only the part
// after the first comma is used (the whole text when there is none).
CommandResult write_clipboard_image(DesktopState& state, const std::string& data_url);
CommandResult write_clipboard_image(DesktopState& state, const std::string& data_url, const WriterServices& services);

// The command "record_page_copy": the page copied `text` to the clipboard
// itself (a selection copied with Ctrl+C inside it). Its hash is recorded as
// the writers record theirs, so no capture path takes the program's own copy
// for a new one; a blank text records nothing. Gives null.
CommandResult record_page_copy(DesktopState& state, const std::string& text);

}  // namespace quillane
