#include "gnome_bridge/bridge_token.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <unistd.h>
#include <sys/stat.h>

namespace quillane {
namespace {

namespace fs = std::filesystem;

class BridgeTokenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bridge-token-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    file_ = root_ / ".config" / "quillane" / "bridge.token";
  }
  void TearDown() override { fs::remove_all(root_); }

  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void write(const fs::path& p, const std::string& content, mode_t mode) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    ::chmod(p.c_str(), mode);
  }
  static mode_t mode_of(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
  }
  static bool is_fresh_token(const std::string& t) {
    return t.size() == 64 && t.find_first_not_of("0123456789abcdef") == std::string::npos;
  }

  fs::path root_;
  fs::path file_;
};

TEST_F(BridgeTokenTest, CreatesAPrivateFreshTokenWithItsDirectories) {
  mode_t old = ::umask(0);  // a permissive umask must not widen the file
  auto token = prepare_bridge_token(file_);
  ::umask(old);
  ASSERT_TRUE(token);
  EXPECT_TRUE(is_fresh_token(*token));
  EXPECT_EQ(read(file_), *token);  // the token alone, no line end
  EXPECT_EQ(mode_of(file_), 0600u);
  // The next start reads the same token back.
  EXPECT_EQ(prepare_bridge_token(file_), token);
  // Nothing but the token file is left in the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(file_.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(BridgeTokenTest, KeepsAUsableTokenTrimmedAndLeavesTheFileUntouched) {
  const std::string content = " \n" + std::string(32, 'k') + "\r\n";
  write(file_, content, 0600);
  EXPECT_EQ(prepare_bridge_token(file_), std::string(32, 'k'));
  EXPECT_EQ(read(file_), content);
  EXPECT_EQ(mode_of(file_), 0600u);
}

// A usable token in a file that others can read, or could have written, is
// not trusted: a fresh token replaces it in a new private file.
TEST_F(BridgeTokenTest, DistrustsATokenOthersCouldReadOrPlant) {
  const std::string planted(40, 'p');
  struct Case {
    const char* what;
    mode_t mode;
    bool foreign_owner;
  } cases[] = {
      {"group-readable", 0640, false}, {"world-readable", 0604, false}, {"group-writable", 0620, false},
      {"executable by others", 0601, false}, {"owned by another user", 0600, true},
  };
  for (const auto& c : cases) {
    if (c.foreign_owner && ::geteuid() != 0) {
      std::cout << "[ SKIPPED  ] " << c.what << ": only root can give a file away\n";
      continue;
    }
    write(file_, planted, c.mode);
    if (c.foreign_owner) ASSERT_EQ(::chown(file_.c_str(), 65534, 65534), 0);
    struct stat before {};
    ::stat(file_.c_str(), &before);
    auto token = prepare_bridge_token(file_);
    ASSERT_TRUE(token) << c.what;
    EXPECT_TRUE(is_fresh_token(*token)) << c.what;
    EXPECT_EQ(read(file_), *token) << c.what;
    EXPECT_EQ(mode_of(file_), 0600u) << c.what;
    struct stat after {};
    ::stat(file_.c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino) << c.what;
    EXPECT_EQ(after.st_uid, ::geteuid()) << c.what;
  }
}

TEST_F(BridgeTokenTest, MakesItsNewFolderPrivate) {
  mode_t old = ::umask(022);
  ASSERT_TRUE(prepare_bridge_token(file_));
  ::umask(old);
  EXPECT_EQ(mode_of(file_.parent_path()), 0700u);
}

TEST_F(BridgeTokenTest, ReplacesAShortOrUnreadableTokenWithAPrivateFile) {
  struct Case {
    const char* what;
    std::string content;
  } cases[] = {
      {"31 characters", std::string(31, 'a')},
      {"31 characters padded with blanks", "   " + std::string(31, 'a') + "   "},
      {"empty", ""},
      {"not UTF-8", std::string(40, 'a') + "\xFF"},
  };
  for (const auto& c : cases) {
    write(file_, c.content, 0644);
    struct stat before {};
    ::stat(file_.c_str(), &before);
    auto token = prepare_bridge_token(file_);
    ASSERT_TRUE(token) << c.what;
    EXPECT_TRUE(is_fresh_token(*token)) << c.what;
    EXPECT_EQ(read(file_), *token) << c.what;
    EXPECT_EQ(mode_of(file_), 0600u) << c.what;
    // A new file took the old one's place: the token was never written into
    // the old, world-readable one.
    struct stat after {};
    ::stat(file_.c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino) << c.what;
  }
}

TEST_F(BridgeTokenTest, ReplacesALinkInsteadOfReadingOrWritingThroughIt) {
  // Even a link to a private file with a usable token is not followed.
  for (const std::string target : {std::string("short"), std::string(40, 't')}) {
    fs::path elsewhere = root_ / "elsewhere";
    write(elsewhere, target, 0600);
    fs::create_directories(file_.parent_path());
    fs::remove(file_);
    fs::create_symlink(elsewhere, file_);
    auto token = prepare_bridge_token(file_);
    ASSERT_TRUE(token);
    EXPECT_NE(*token, target);
    EXPECT_EQ(read(elsewhere), target);
    EXPECT_FALSE(fs::is_symlink(file_));
    EXPECT_EQ(read(file_), *token);
  }
}

TEST_F(BridgeTokenTest, NoTokenWhenTheFileCannotBeWritten) {
  write(root_ / ".config", "a file where the directory should be", 0644);
  EXPECT_EQ(prepare_bridge_token(file_), std::nullopt);
}

TEST_F(BridgeTokenTest, FreshTokensDiffer) {
  auto a = generate_bridge_token(), b = generate_bridge_token();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(is_fresh_token(*a));
  EXPECT_NE(*a, *b);
}

TEST(BridgeTokenPath, ComesFromHome) {
  const char* saved = std::getenv("HOME");
  std::string restore = saved ? saved : "";
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(bridge_token_path(), fs::path("/home/someone/.config/quillane/bridge.token"));
  ::setenv("HOME", "/home/\xFF", 1);
  EXPECT_EQ(bridge_token_path(), std::nullopt);
  ::unsetenv("HOME");
  EXPECT_EQ(bridge_token_path(), std::nullopt);
  if (saved) ::setenv("HOME", restore.c_str(), 1);
}

}  // namespace
}  // namespace quillane
