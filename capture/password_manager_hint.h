#pragma once

// Password managers mark what they copy with the clipboard type
// "x-kde-passwordManagerHint" holding the text "secret". Such content must
// never reach the plain history: every capture path asks the one reader below
// first and, for marked content, only records its hash (so that no path
// announces it later) without emitting anything.
//
// Thread safety: any thread; the clipboard handle as its own header says.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clipboard/clipboard.h"
#include "platform/core/locked_cell.h"

namespace quillane {

inline constexpr std::string_view kPasswordManagerHintType = "x-kde-passwordManagerHint";
inline constexpr std::string_view kPasswordManagerSecretValue = "secret";

// True when a type name, with surrounding white space removed, is the hint.
bool is_password_manager_hint_type(std::string_view type);

// True when the hint's bytes say "secret" (surrounding white space and
// trailing NUL bytes ignored).
bool is_secret_hint_value(std::string_view bytes);

// What the hint says about the content on the clipboard.
struct HintVerdict {
  bool marked = false;  // hold the content back
  // The same answer holds while the clipboard's owner stays the same; when
  // false (a read that failed) the hint is asked again next time.
  bool settled = true;
};

// The bytes the clipboard's owner gives for a type.
using HintTypeReader = std::function<ClipboardRead<std::string>(std::string_view type)>;

// The one reading of the hint. `offered` is the owner's list of types; the
// first type in it that is the hint is read:
// - no hint offered: not marked;
// - its bytes say "secret": marked; any other bytes: not marked;
// - the owner answers that it has nothing for the hint it offered: marked;
// - the read fails (time limit, the owner went away): marked, not settled.
// A hint that is offered but cannot be read holds the content back: a
// password manager offered it, and keeping a password out of the history
// matters more than capturing one copy.
HintVerdict read_password_manager_hint(const std::vector<std::string>& offered, const HintTypeReader& read_type);

// The same through a clipboard handle, its list of types first. A list that
// cannot be read gives not marked and not settled; an owner that lists no
// types offers no hint.
HintVerdict read_password_manager_hint(Clipboard& clipboard);

// Records the hash of marked content read through the clipboard library:
// its text when it holds a text that is not blank, else the hash of the PNG
// rendition of its image. Nothing is emitted; a broken lock skips the store.
void hold_back_marked_clipboard_content(Clipboard& clipboard, LockedCell<std::string>& last_hash);

}  // namespace quillane
