#include "shell/capture_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace quillane {
namespace {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::optional<std::string> journal_line_hash(std::string_view line) {
  Json clip = Json::parse(line.begin(), line.end(), nullptr, false);
  if (!clip.is_object()) return std::nullopt;
  auto hash = clip.find("content_hash");
  if (hash == clip.end() || !hash->is_string()) return std::nullopt;
  return hash->get<std::string>();
}

bool history_holds_hash(std::string_view stored_history, std::string_view content_hash) {
  // The page writes its history as compact JSON: the field and its value
  // stand side by side exactly like this.
  const std::string needle = "\"content_hash\":" + Json(std::string(content_hash)).dump();
  return stored_history.find(needle) != std::string_view::npos;
}

CaptureJournal::CaptureJournal(std::string path, StoredHistoryReader stored_history)
    : path_(std::move(path)), stored_history_(std::move(stored_history)) {}

bool CaptureJournal::keep(const Json& clip) {
  if (!clip.is_object()) return false;
  auto hash = clip.find("content_hash");
  if (hash == clip.end() || !hash->is_string() || hash->get_ref<const std::string&>().empty()) return false;
  if (++appended_since_prune_ >= kJournalPruneEvery) {
    appended_since_prune_ = 0;
    std::vector<std::string> lines = read_lines();
    prune(lines);
    rewrite(lines);
  }
  std::string line = to_compact_json(clip) + "\n";
  int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // After a crash in the middle of an append the last line is torn: the new
  // one starts on a line of its own.
  struct stat info {};
  char last = '\n';
  if (::fstat(fd, &info) == 0 && info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n')
    line.insert(line.begin(), '\n');
  // One write: a reader never sees half a line unless the write itself was cut.
  bool ok = write_all(fd, line);
  ::close(fd);
  return ok;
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
  std::erase_if(lines, [&](const std::string& line) { return journal_line_hash(line) == content_hash; });
  if (lines.size() != before) rewrite(lines);
}

std::vector<std::string> CaptureJournal::read_lines() const {
  std::vector<std::string> lines;
  std::ifstream in(path_, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // A line cut short by a crash, or anything else that is no clip, is skipped.
    if (journal_line_hash(line)) lines.push_back(std::move(line));
  }
  return lines;
}

void CaptureJournal::prune(std::vector<std::string>& lines) const {
  if (lines.size() > kMaxJournalEntries) lines.erase(lines.begin(), lines.end() - kMaxJournalEntries);
  if (lines.empty() || !stored_history_) return;
  const std::optional<std::string> history = stored_history_();
  if (!history) return;
  std::erase_if(lines, [&](const std::string& line) { return history_holds_hash(*history, *journal_line_hash(line)); });
}

bool CaptureJournal::rewrite(const std::vector<std::string>& lines) const {
  if (lines.empty()) {
    return ::unlink(path_.c_str()) == 0 || errno == ENOENT;
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  const std::string temporary = path_ + ".new";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = write_all(fd, text);
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temporary.c_str(), path_.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace quillane
