#include "platform/webstorage/local_storage_item.h"

#include <sqlite3.h>

#include <cstdint>

#include "platform/text/unicode_text.h"

namespace quillane {
namespace {

// UTF-16LE code units to UTF-8; nothing for an odd length or a lone
// surrogate, which a value the page stored never holds.
std::optional<std::string> utf16le_to_utf8(const unsigned char* bytes, std::size_t length) {
  if (length % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(length / 2);
  for (std::size_t i = 0; i < length; i += 2) {
    std::uint32_t unit = bytes[i] | (std::uint32_t{bytes[i + 1]} << 8);
    std::uint32_t code = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 3 >= length) return std::nullopt;
      std::uint32_t low = bytes[i + 2] | (std::uint32_t{bytes[i + 3]} << 8);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return std::nullopt;
    }
    append_utf8(out, static_cast<char32_t>(code));
  }
  return out;
}

struct Connection {
  sqlite3* db = nullptr;
  ~Connection() {
    if (db) sqlite3_close(db);
  }
};

struct Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() {
    if (stmt) sqlite3_finalize(stmt);
  }
};

}  // namespace

std::optional<std::string> read_local_storage_item(const std::string& database_file, std::string_view key) {
  Connection connection;
  if (sqlite3_open_v2(database_file.c_str(), &connection.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK)
    return std::nullopt;
  // A writer holding the file (another instance's webview) is not waited for.
  sqlite3_busy_timeout(connection.db, 0);
  Statement statement;
  if (sqlite3_prepare_v2(connection.db, "SELECT value FROM ItemTable WHERE key = ?1", -1, &statement.stmt,
                         nullptr) != SQLITE_OK)
    return std::nullopt;
  if (sqlite3_bind_text(statement.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    return std::nullopt;
  if (sqlite3_step(statement.stmt) != SQLITE_ROW) return std::nullopt;
  int length = sqlite3_column_bytes(statement.stmt, 0);
  if (length < 0 || static_cast<std::size_t>(length) > kMaxLocalStorageItemBytes * 2) return std::nullopt;
  const void* bytes = sqlite3_column_blob(statement.stmt, 0);
  if (!bytes) return length == 0 ? std::optional<std::string>(std::string()) : std::nullopt;
  auto value = utf16le_to_utf8(static_cast<const unsigned char*>(bytes), static_cast<std::size_t>(length));
  if (value && value->size() > kMaxLocalStorageItemBytes) return std::nullopt;
  return value;
}

}  // namespace quillane
