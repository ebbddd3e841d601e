#include "shell/capture_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <utility>

#include "platform/files/private_file.h"

namespace quillane {
namespace {

// The stored number as the page writes it (decimal digits), or nothing.
std::optional<std::uint64_t> parse_seq(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::uint64_t value = 0;
  const char* end = text->data() + text->size();
  auto [at, error] = std::from_chars(text->data(), end, value);
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<JournalEntry> journal_line_entry(std::string_view line) {
  Json entry = Json::parse(line.begin(), line.end(), nullptr, false);
  if (!entry.is_object()) return std::nullopt;
  auto seq = entry.find("seq");
  auto clip = entry.find("clip");
  if (seq == entry.end() || !seq->is_number_unsigned() || clip == entry.end() || !clip->is_object())
    return std::nullopt;
  JournalEntry out;
  out.seq = seq->get<std::uint64_t>();
  auto hash = clip->find("content_hash");
  if (hash != clip->end() && hash->is_string()) out.content_hash = hash->get<std::string>();
  return out;
}

CaptureJournal::CaptureJournal(std::string path, CommittedSeqReader committed_seq)
    : path_(std::move(path)), committed_seq_(std::move(committed_seq)) {}

CaptureJournal::~CaptureJournal() { close_file(); }

CaptureJournal::CaptureJournal(CaptureJournal&& other) noexcept
    : path_(std::move(other.path_)),
      committed_seq_(std::move(other.committed_seq_)),
      appended_since_prune_(other.appended_since_prune_),
      fd_(std::exchange(other.fd_, -1)),
      size_after_append_(other.size_after_append_) {}

void CaptureJournal::close_file() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_after_append_ = -1;
}

bool CaptureJournal::keep(std::uint64_t seq, const Json& clip) {
  if (!clip.is_object()) return false;
  if (++appended_since_prune_ >= kJournalPruneEvery) {
    appended_since_prune_ = 0;
    std::vector<std::string> lines = read_lines();
    const std::size_t before = lines.size();
    prune(lines);
    if (lines.size() != before) rewrite(lines);
  }
  // The entry {"seq":n,"clip":{...}}, written without copying the clip.
  std::string line = "{\"seq\":" + std::to_string(seq) + ",\"clip\":" + to_compact_json(clip) + "}\n";
  struct stat info {};
  // The file held open is still the journal: not removed, not replaced.
  if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || info.st_nlink == 0)) close_file();
  if (fd_ < 0) {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0) return false;
    if (::fstat(fd_, &info) != 0) info.st_size = 0;
  }
  // After a crash in the middle of an append the last line is torn: the new
  // one starts on a line of its own. A file just as the last append left it
  // ends with that append's line end.
  char last = '\n';
  if (info.st_size > 0 && info.st_size != size_after_append_ && ::pread(fd_, &last, 1, info.st_size - 1) == 1 &&
      last != '\n')
    line.insert(line.begin(), '\n');
  // One write: a reader never sees half a line unless the write itself was cut.
  if (!write_all(fd_, line)) {
    close_file();
    return false;
  }
  size_after_append_ = static_cast<long long>(info.st_size) + static_cast<long long>(line.size());
  return true;
}

Json CaptureJournal::take() {
  std::vector<std::string> lines = read_lines();
  const std::size_t before = lines.size();
  prune(lines);
  if (lines.size() != before) rewrite(lines);
  appended_since_prune_ = 0;
  Json entries = Json::array();
  for (const std::string& line : lines) entries.push_back(Json::parse(line, nullptr, false));
  return entries;
}

void CaptureJournal::forget(std::string_view content_hash) {
  std::vector<std::string> lines = read_lines();
  const std::size_t before = lines.size();
  std::erase_if(lines, [&](const std::string& line) { return journal_line_entry(line)->content_hash == content_hash; });
  if (lines.size() != before) rewrite(lines);
}

std::vector<std::string> CaptureJournal::read_lines() const {
  std::vector<std::string> lines;
  std::ifstream in(path_, std::ios::binary);
  std::string line;
  // A line cut short by a crash, or anything else that is no entry, is skipped.
  while (std::getline(in, line)) {
    if (journal_line_entry(line)) lines.push_back(std::move(line));
  }
  return lines;
}

void CaptureJournal::prune(std::vector<std::string>& lines) const {
  if (lines.size() > kMaxJournalEntries) lines.erase(lines.begin(), lines.end() - kMaxJournalEntries);
  if (lines.empty() || !committed_seq_) return;
  const std::optional<std::uint64_t> committed = parse_seq(committed_seq_());
  if (!committed) return;
  std::erase_if(lines, [&](const std::string& line) { return journal_line_entry(line)->seq <= *committed; });
}

bool CaptureJournal::rewrite(const std::vector<std::string>& lines) {
  // The next append opens the file that takes the journal's place.
  close_file();
  if (lines.empty()) return ::unlink(path_.c_str()) == 0 || errno == ENOENT;
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return replace_with_private_file(path_, text);
}

}  // namespace quillane
