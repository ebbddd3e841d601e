/*
 * Makes a folder that only its owner can enter, judging an existing one by its type, mode and
 * owner.
 */
#include "platform/gtk/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace quillane {

bool make_private_folder(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ignored;
  std::filesystem::path folder(path);
  // A failure here surfaces in mkdir, which cannot create a folder without its parent.
  std::filesystem::create_directories(folder.parent_path(), ignored);
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & 077) == 0) return true;
  if (st.st_uid != ::geteuid()) return false;
  // Drops the group and other bits but keeps the special ones: 01755 becomes 01700.
  return ::chmod(path.c_str(), (st.st_mode & 07700) | 0700) == 0;
}

}  // namespace quillane
