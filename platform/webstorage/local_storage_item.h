#pragma once

// One item of the page's local storage, read by the shell before the webview
// runs (the window's first frame needs the page's theme before the page has
// loaded).
//
// The webview keeps an origin's local storage in an SQLite file, table
// "ItemTable" (key TEXT, value BLOB of UTF-16LE code units). The file is only
// read: opened read-only, never created, and a file that is missing, locked,
// of another shape or holding a broken value gives nothing, as if the item
// were not stored.
//
// Thread safety: any thread; each call opens its own connection.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillane {

// Values longer than this are not read (a preference record is a few hundred
// bytes; the history under other keys may be megabytes).
inline constexpr std::size_t kMaxLocalStorageItemBytes = 64 * 1024;

// The item's value as UTF-8, or nothing.
std::optional<std::string> read_local_storage_item(const std::string& database_file, std::string_view key);

}  // namespace quillane
