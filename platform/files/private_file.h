#pragma once

#include <filesystem>
#include <string_view>

namespace quillane {

// Writes every byte to `fd`, going on after an interrupted write.
bool write_all(int fd, std::string_view bytes);

// Writes `content` to a new file beside `path` and renames it over `path`.
// The new file is created with mode 0600 (mkstemp), so no other user can open
// it at any point, and a crash leaves either the old file or the new one
// whole. The rename replaces whatever `path` was (a link or a file with
// looser permissions included) in one step.
bool replace_with_private_file(const std::filesystem::path& path, std::string_view content);

}  // namespace quillane
