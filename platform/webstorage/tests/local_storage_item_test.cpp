#include "platform/webstorage/local_storage_item.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quillane {
namespace {

namespace fs = std::filesystem;

// A local-storage file written the way the webview writes one.
class LocalStorageFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quillane-storage-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "quillane_localhost_0.localstorage").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  sqlite3* open_for_writing() {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    exec(db, "CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON "
             "CONFLICT FAIL)");
    return db;
  }
  static void exec(sqlite3* db, const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
  // Stores raw bytes under `key`.
  void store_bytes(const std::string& key, const std::string& bytes) {
    sqlite3* db = open_for_writing();
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO ItemTable (key, value) VALUES (?1, ?2)", -1, &stmt, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(stmt, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  static std::string utf16le(std::u16string_view text) {
    std::string out;
    for (char16_t unit : text) {
      out += static_cast<char>(unit & 0xFF);
      out += static_cast<char>(unit >> 8);
    }
    return out;
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(LocalStorageFile, AStoredValueIsReadAsUtf8WhateverItsCharacters) {
  store_bytes("quillane_desktop_config_v1", utf16le(u"{\"theme\":\"dark\",\"note\":\"caf\u00e9 \u20ac \U0001F600\"}"));
  store_bytes("other", utf16le(u"x"));
  auto value = read_local_storage_item(path_, "quillane_desktop_config_v1");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, "{\"theme\":\"dark\",\"note\":\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"}");
  EXPECT_EQ(read_local_storage_item(path_, "other"), "x");
  EXPECT_EQ(read_local_storage_item(path_, "absent"), std::nullopt);
}

TEST_F(LocalStorageFile, WhatIsNotAStoredValueGivesNothing) {
  // No file: nothing, and no file is made.
  EXPECT_EQ(read_local_storage_item(path_, "k"), std::nullopt);
  EXPECT_FALSE(fs::exists(path_));

  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"an odd number of bytes", std::string("a\0b", 3)},
      {"a lone high surrogate", utf16le(u"a") + std::string("\x3D\xD8", 2)},
      {"a lone low surrogate", std::string("\x00\xDC", 2) + utf16le(u"a")},
      {"a high surrogate before a letter", std::string("\x3D\xD8", 2) + utf16le(u"a")},
      {"a value over the limit", utf16le(std::u16string(kMaxLocalStorageItemBytes + 1, u'x'))},
      {"an over-long value of three-byte characters", utf16le(std::u16string(kMaxLocalStorageItemBytes / 3 + 1, u'\u20ac'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store_bytes("k", c.bytes);
    EXPECT_EQ(read_local_storage_item(path_, "k"), std::nullopt);
  }
  store_bytes("k", utf16le(std::u16string(kMaxLocalStorageItemBytes, u'x')));
  EXPECT_EQ(read_local_storage_item(path_, "k")->size(), kMaxLocalStorageItemBytes);
}

TEST_F(LocalStorageFile, AFileOfAnotherShapeGivesNothing) {
  {
    std::ofstream junk(path_, std::ios::binary);
    junk << "not a database at all, just some bytes that are long enough to look like a header....";
  }
  EXPECT_EQ(read_local_storage_item(path_, "k"), std::nullopt);
  fs::remove(path_);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  exec(db, "CREATE TABLE Other (key TEXT, value BLOB)");
  sqlite3_close(db);
  EXPECT_EQ(read_local_storage_item(path_, "k"), std::nullopt);
}

TEST_F(LocalStorageFile, AWriterHoldingTheFileIsNotWaitedFor) {
  store_bytes("k", utf16le(u"v"));
  sqlite3* writer = open_for_writing();
  exec(writer, "BEGIN EXCLUSIVE");
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(read_local_storage_item(path_, "k"), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  exec(writer, "COMMIT");
  sqlite3_close(writer);
  EXPECT_EQ(read_local_storage_item(path_, "k"), "v");
}

}  // namespace
}  // namespace quillane
