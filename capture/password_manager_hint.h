#pragma once

// Password managers mark what they copy with the clipboard type
// "x-kde-passwordManagerHint" holding the text "secret". Such content must
// never reach the plain history: every capture path checks the offered types
// first and, for marked content, only records its hash (so that no path
// announces it later) without emitting anything.
//
// Thread safety: any thread; the clipboard handle as its own header says.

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

// True when the clipboard offers the hint and it says "secret", or when the
// hint is offered but cannot be read. A failed read of the type list counts
// as not marked.
bool clipboard_content_marked_secret(Clipboard& clipboard);

// Records the hash of marked content read through the clipboard library:
// its text when it holds a text that is not blank, else the hash of the PNG
// rendition of its image. Nothing is emitted; a broken lock skips the store.
void hold_back_marked_clipboard_content(Clipboard& clipboard, LockedCell<std::string>& last_hash);

}  // namespace quillane
