#pragma once

// The capture journal: every clip the page adds by a capture is written here
// at once, one JSON line each, so that it survives the program being killed
// in the half second or so before the webview's local storage (the history
// proper) has committed it to disk. At the next start the page takes what
// the journal still holds and puts back what its history is missing.
//
// Each entry is {"seq": n, "clip": {...}}: the page numbers its captures and
// stores, under kPageCaptureSeqStorageKey, a number its history settles:
// every capture up to it is in the history or was let go by it (cut or
// deleted since). It stores the number every few captures and with any
// save that lets go of a clip it does not settle yet, not with every
// capture. An entry whose number the committed history settles is dropped
// at every take and after every kJournalPruneEvery appends, so the journal
// only ever holds the captures of the last moments, and reading the stored
// number (a few bytes) costs nothing per capture. An entry past it whose
// clip the history already holds is skipped when the page takes it back.
// Deleting content drops its entries at once.
//
// The page hands only clips that entered the history: a copied secret, held
// back for the vault, never reaches the journal. The file is the user's
// alone (mode 0600, in the program's private data folder); it is rewritten
// through a temporary file and a rename, so a crash mid-write leaves either
// the old or the new journal, and a torn line is skipped on reading.
//
// The file stays open between appends, so an append is one write (and a
// look at the file's size): it is reopened after every rewrite, and when
// the file it holds was removed or replaced by anyone else. Each append is
// in the file (the system's cache of it) when keep returns, as it was when
// the file was opened for every append: a crash of the program after that
// loses nothing.
//
// Thread safety: one thread (the UI thread, where commands run).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/json.h"

namespace quillane {

inline constexpr std::size_t kMaxJournalEntries = 300;
inline constexpr std::size_t kJournalPruneEvery = 64;
// Where the page stores the capture number its saved history settles.
inline constexpr std::string_view kPageCaptureSeqStorageKey = "quillane_desktop_capture_seq_v1";

// The committed capture number the stored history settles,
// or nothing when none can be read.
using CommittedSeqReader = std::function<std::optional<std::string>()>;

class CaptureJournal {
 public:
  CaptureJournal(std::string path, CommittedSeqReader committed_seq);
  ~CaptureJournal();
  CaptureJournal(CaptureJournal&& other) noexcept;
  CaptureJournal(const CaptureJournal&) = delete;
  CaptureJournal& operator=(const CaptureJournal&) = delete;
  CaptureJournal& operator=(CaptureJournal&&) = delete;

  // Appends one entry; false when `clip` is no JSON object or the file
  // cannot be written.
  bool keep(std::uint64_t seq, const Json& clip);

  // The entries not yet settled, oldest first, each {"seq", "clip"}.
  Json take();

  // Drops every entry of this content (the user deleted it).
  void forget(std::string_view content_hash);

 private:
  std::vector<std::string> read_lines() const;
  bool rewrite(const std::vector<std::string>& lines);
  void prune(std::vector<std::string>& lines) const;
  void close_file();

  std::string path_;
  CommittedSeqReader committed_seq_;
  std::size_t appended_since_prune_ = 0;
  // The file as the last append left it: open, and its size after that
  // append (-1 when unknown); a file of another size was written by
  // someone else, and may end in a torn line.
  int fd_ = -1;
  long long size_after_append_ = -1;
};

struct JournalEntry {
  std::uint64_t seq = 0;
  std::string content_hash;
};

// The number and content hash of one journal line, or nothing for a line
// that is no entry (torn, or not JSON).
std::optional<JournalEntry> journal_line_entry(std::string_view line);

}  // namespace quillane
