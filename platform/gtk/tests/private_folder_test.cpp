/*
 * Checks make_private_folder on real folders under a fresh temporary root, which the fixture
 * removes again. The fixture also fixes the umask, so that starting modes do not depend on who
 * runs the tests. One test walks a table of starting modes; the other covers a folder with
 * contents, a plain file and an empty path.
 */
#include "platform/gtk/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace quillane {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // The mask keeps the special bits too, so 01700 is told apart from 0700.
  return st.st_mode & 07777;
}

class PrivateFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so it needs a buffer it may change.
    std::string pattern = (fs::temp_directory_path() / "private-folder-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    old_umask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(old_umask_);
    fs::remove_all(root_);
  }
  fs::path root_;
  mode_t old_umask_ = 0;
};

TEST_F(PrivateFolder, CreatesTheFolderPrivateAndTightensAnOpenOne) {
  struct Case {
    const char* what;
    bool exists;
    mode_t before;
    mode_t after;
  } cases[] = {
      {"missing, with missing parents", false, 0, 0700},
      {"open to all", true, 0755, 0700},
      {"open to the group", true, 0770, 0700},
      {"already private", true, 0700, 0700},
      {"private and sticky", true, 01755, 01700},
  };
  int n = 0;
  for (const auto& c : cases) {
    fs::path folder = root_ / std::to_string(n++) / "share" / "app.example";
    if (c.exists) {
      // Under umask 022 this yields 0755; the chmod, which the umask does not affect, then sets
      // the row's mode.
      fs::create_directories(folder);
      ::chmod(folder.c_str(), c.before);
    }
    EXPECT_TRUE(make_private_folder(folder.string())) << c.what;
    EXPECT_EQ(mode_of(folder), c.after) << c.what;
  }
}

TEST_F(PrivateFolder, KeepsWhatIsInsideAndFailsOnAFile) {
  fs::path folder = root_ / "data";
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0755);
  std::ofstream(folder / "history.localstorage") << "kept";
  EXPECT_TRUE(make_private_folder(folder.string()));
  EXPECT_TRUE(fs::exists(folder / "history.localstorage"));

  std::ofstream(root_ / "a-file") << "not a folder";
  EXPECT_FALSE(make_private_folder((root_ / "a-file").string()));
  EXPECT_FALSE(make_private_folder(""));
}

}  // namespace
}  // namespace quillane
