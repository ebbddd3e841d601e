#pragma once

// The shared secret of the GNOME bridge: a token kept in a file that only the
// user can read, which the companion component presents with every report.
//
// Thread safety: any thread; the file is prepared once, at start-up.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace quillane {

// A token read from the file must have at least this many bytes once trimmed.
inline constexpr std::size_t kMinimumBridgeTokenBytes = 32;

// "$HOME/.config/quillane/bridge.token", or nothing when HOME is unset or not
// valid UTF-8.
std::optional<std::filesystem::path> bridge_token_path();

// 64 lower-case hexadecimal characters from the system's secure random
// source; nothing when that source fails.
std::optional<std::string> generate_bridge_token();

// The token in `token_file` (its content trimmed) when the file can be
// trusted and the token is valid UTF-8 and long enough; otherwise a fresh
// token stored in the file. Creates the missing directories (the last one
// 0700). Nothing when a fresh token could not be stored.
//
// A file is trusted only when it is a regular file of this user, open to
// nobody else (no group or other permission bits), and not a symbolic link,
// which is not followed: another local user who could read or plant the
// token could report copies into this user's history.
//
// A fresh token goes into a new file that is private (mode 0600) from its
// creation, which then replaces the old file (or link), so the token is never
// readable by others, not even for a moment. A trusted file is left untouched.
std::optional<std::string> prepare_bridge_token(const std::filesystem::path& token_file);

}  // namespace quillane
