#include "shell/capture_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quillane {
namespace {

namespace fs = std::filesystem;

Json clip(const std::string& id, const std::string& hash) {
  return Json{{"id", id}, {"content", "text of " + id}, {"content_hash", hash}};
}

std::vector<std::string> ids(const Json& entries) {
  std::vector<std::string> out;
  for (const Json& entry : entries) out.push_back(entry.at("id").get<std::string>());
  return out;
}

class CaptureJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/capture-journal-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/captures.journal";
  }
  void TearDown() override { fs::remove_all(dir_); }

  CaptureJournal journal() {
    return CaptureJournal(path_, [this]() -> std::optional<std::string> {
      ++reads_;
      return history_;
    });
  }

  std::string dir_;
  std::string path_;
  std::optional<std::string> history_;
  int reads_ = 0;
};

TEST_F(CaptureJournalTest, KeepsClipsInOrderInAPrivateFileUntilTheHistoryHoldsThem) {
  auto j = journal();
  EXPECT_TRUE(j.keep(clip("a", "1111")));
  EXPECT_TRUE(j.keep(clip("b", "2222")));
  EXPECT_TRUE(j.keep(clip("c", "3333")));
  struct stat info {};
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(reads_, 0) << "appending reads nothing";

  // Nothing committed yet (or the history cannot be read): everything stays.
  EXPECT_EQ(ids(j.take()), (std::vector<std::string>{"a", "b", "c"}));
  // The history has "a" (under another id: a re-copy or an upload) and "c".
  history_ = R"([{"id":"server-9","content_hash":"1111"},{"id":"c","content":"\"content_hash\":\"2222\"","content_hash":"3333"}])";
  EXPECT_EQ(ids(j.take()), (std::vector<std::string>{"b"})) << "a hash quoted inside a content does not count";
  // A new journal over the same file (the next start) sees the same.
  EXPECT_EQ(ids(journal().take()), (std::vector<std::string>{"b"}));
  history_ = R"([{"content_hash":"2222"}])";
  EXPECT_TRUE(j.take().empty());
  EXPECT_FALSE(fs::exists(path_)) << "an empty journal leaves no file";
}

TEST_F(CaptureJournalTest, ForgetsDeletedContentAndSkipsWhatIsNoClip) {
  auto j = journal();
  j.keep(clip("a", "1111"));
  j.keep(clip("b", "2222"));
  j.keep(clip("a2", "1111"));
  j.forget("1111");
  EXPECT_EQ(ids(j.take()), (std::vector<std::string>{"b"}));

  EXPECT_FALSE(j.keep(Json::array({1, 2})));
  EXPECT_FALSE(j.keep(Json{{"id", "x"}}));
  EXPECT_FALSE(j.keep(Json{{"id", "x"}, {"content_hash", ""}}));
  // A crash in the middle of an append leaves a torn last line.
  {
    std::ofstream out(path_, std::ios::app);
    out << "not json\n" << R"({"id":"y","content_hash":7})" << "\n" << R"({"id":"torn","content_hash":"33)";
  }
  EXPECT_EQ(ids(j.take()), (std::vector<std::string>{"b"}));
  EXPECT_TRUE(j.keep(clip("d", "4444")));
  EXPECT_EQ(ids(j.take()), (std::vector<std::string>{"b", "d"}));
}

TEST_F(CaptureJournalTest, StaysBoundedAndReadsTheHistoryOnlyNowAndThen) {
  auto j = journal();
  history_ = "[]";
  for (std::size_t i = 0; i < kJournalPruneEvery - 1; ++i) j.keep(clip("c" + std::to_string(i), "h" + std::to_string(i)));
  EXPECT_EQ(reads_, 0);
  j.keep(clip("last", "hlast"));
  EXPECT_EQ(reads_, 1);

  // Far more captures than the history keeps, none committed: the newest stay.
  for (std::size_t i = 0; i < 2 * kMaxJournalEntries; ++i) j.keep(clip("n" + std::to_string(i), "n" + std::to_string(i)));
  Json entries = j.take();
  ASSERT_EQ(entries.size(), kMaxJournalEntries);
  EXPECT_EQ(entries.back().at("id"), "n" + std::to_string(2 * kMaxJournalEntries - 1));
}

}  // namespace
}  // namespace quillane
