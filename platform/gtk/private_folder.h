#pragma once

// The program's folders hold the clipboard history, its images and the
// session's tokens: only the user may enter them.
//
// Thread safety: any thread.

#include <string>

namespace quillane {

// Creates `path` with its missing parents; the folder itself is made mode
// 0700, and an existing folder of this user that others may enter is
// tightened to 0700. False when the folder does not exist afterwards or is
// still open to others.
bool make_private_folder(const std::string& path);

}  // namespace quillane
