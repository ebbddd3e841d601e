/*
 * Checks that a replacement leaves a regular, owner-only file with the new content, whatever stood
 * at the path before, and that a failed call adds no file. The steps share one target in a folder
 * named after the process, removed when the test ends.
 */
#include "platform/files/private_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace quillane {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  // lstat does not follow links, so a link left at the path would show as a link and not as the
  // file behind it.
  EXPECT_EQ(::lstat(path.c_str(), &info), 0);
  return info.st_mode;
}

struct Folder {
  fs::path path = fs::temp_directory_path() / ("private_file_test." + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
};

TEST(PrivateFile, ReplacesWhateverStoodThereWithAFileOnlyItsOwnerCanOpen) {
  Folder folder;
  const fs::path target = folder.path / "file";
  const fs::path elsewhere = folder.path / "elsewhere";
  // With no mask, the 0600 seen below comes from the code under test and not from the caller's
  // umask.
  const mode_t old_mask = ::umask(0);

  // Nothing there; an open file; a link to another file.
  EXPECT_TRUE(replace_with_private_file(target, "first"));
  EXPECT_EQ(read(target), "first");
  EXPECT_EQ(mode_of(target) & 07777, 0600u);

  { std::ofstream(target) << "loose"; }
  ::chmod(target.c_str(), 0644);
  EXPECT_TRUE(replace_with_private_file(target, std::string(1 << 20, 'x')));
  EXPECT_EQ(read(target).size(), 1u << 20);
  EXPECT_EQ(mode_of(target) & 07777, 0600u);

  fs::remove(target);
  { std::ofstream(elsewhere) << "not ours to change"; }
  fs::create_symlink(elsewhere, target);
  EXPECT_TRUE(replace_with_private_file(target, "second"));
  EXPECT_TRUE(S_ISREG(mode_of(target)));
  EXPECT_EQ(read(target), "second");
  EXPECT_EQ(read(elsewhere), "not ours to change");
  ::umask(old_mask);

  // A folder that is not there: nothing written, nothing left behind.
  EXPECT_FALSE(replace_with_private_file(folder.path / "missing" / "file", "third"));
  // The two entries are `target` and `elsewhere`; a leftover temporary file would make three.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator{}), 2);
}

}  // namespace
}  // namespace quillane
