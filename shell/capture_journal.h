#pragma once

// The capture journal: every clip the page adds by a capture is written here
// at once, one JSON line each, so that it survives the program being killed
// in the half second or so before the webview's local storage (the history
// proper) has committed it to disk. At the next start the page takes what
// the journal still holds and puts back any clip its history is missing.
//
// The journal only ever holds recent captures: an entry goes once its
// content is in the committed history (the history's stored text names its
// content hash), when the user deletes that content, and beyond the newest
// kMaxJournalEntries. The history is checked at every take and after every
// kJournalPruneEvery appends, so reading it costs nothing per capture.
//
// The page hands only clips that entered the history: a copied secret, held
// back for the vault, never reaches the journal. The file is the user's
// alone (mode 0600, in the program's private data folder); it is rewritten
// through a temporary file and a rename, so a crash mid-write leaves either
// the old or the new journal, and a torn last line is skipped on reading.
//
// Thread safety: one thread (the UI thread, where commands run).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/json.h"

namespace quillane {

inline constexpr std::size_t kMaxJournalEntries = 300;
// The page's history in its local storage, and the most of it that is read
// (the webview allows an origin about 5 million UTF-16 code units).
inline constexpr std::string_view kPageHistoryStorageKey = "quillane_desktop_local_clips_v1";
inline constexpr std::size_t kMaxPageHistoryBytes = 32 * 1024 * 1024;
inline constexpr std::size_t kJournalPruneEvery = 64;

// The committed history's stored text (a JSON array of clips), or nothing
// when it cannot be read.
using StoredHistoryReader = std::function<std::optional<std::string>()>;

class CaptureJournal {
 public:
  CaptureJournal(std::string path, StoredHistoryReader stored_history);

  // Appends one clip (a JSON object with a string "content_hash"); false when
  // it is not such an object or the file cannot be written.
  bool keep(const Json& clip);

  // The entries still held, oldest first, after dropping those the committed
  // history already holds.
  Json take();

  // Drops every entry of this content (the user deleted it).
  void forget(std::string_view content_hash);

 private:
  std::vector<std::string> read_lines() const;
  bool rewrite(const std::vector<std::string>& lines) const;
  void prune(std::vector<std::string>& lines) const;

  std::string path_;
  StoredHistoryReader stored_history_;
  std::size_t appended_since_prune_ = 0;
};

// The content hash of one journal line, or nothing for a line that is not a
// clip (torn, or not JSON).
std::optional<std::string> journal_line_hash(std::string_view line);

// Whether the history's stored text holds a clip with this content hash.
bool history_holds_hash(std::string_view stored_history, std::string_view content_hash);

}  // namespace quillane
