#include "shell/capture_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace quillane {
namespace {

namespace fs = std::filesystem;

Json clip(const std::string& id, const std::string& hash) {
  return Json{{"id", id}, {"content", "text of " + id}, {"content_hash", hash}};
}

std::vector<std::string> ids(const Json& entries) {
  std::vector<std::string> out;
  for (const Json& entry : entries) out.push_back(entry.at("clip").at("id").get<std::string>());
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
      return committed_;
    });
  }

  std::string dir_;
  std::string path_;
  std::optional<std::string> committed_;
  int reads_ = 0;
};

TEST_F(CaptureJournalTest, KeepsCapturesInOrderInAPrivateFileUntilTheStoredHistoryCoversThem) {
  auto j = journal();
  EXPECT_TRUE(j.keep(1, clip("a", "1111")));
  EXPECT_TRUE(j.keep(2, clip("b", "2222")));
  EXPECT_TRUE(j.keep(3, clip("c", "3333")));
  struct stat info {};
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(reads_, 0) << "appending reads nothing";

  // Nothing committed yet, or no number that can be read: everything stays.
  for (const char* stored : {"", "x1", "-1", "1.5"}) {
    committed_ = stored;
    EXPECT_EQ(ids(j.take()), (std::vector<std::string>{"a", "b", "c"})) << stored;
  }
  committed_.reset();
  EXPECT_EQ(ids(j.take()), (std::vector<std::string>{"a", "b", "c"}));
  Json first = j.take().at(0);
  EXPECT_EQ(first.at("seq"), 1);
  EXPECT_EQ(first.at("clip"), clip("a", "1111"));

  committed_ = "2";
  EXPECT_EQ(ids(j.take()), (std::vector<std::string>{"c"}));
  // The next start (a new journal over the same file) sees the same.
  EXPECT_EQ(ids(journal().take()), (std::vector<std::string>{"c"}));
  committed_ = "3";
  EXPECT_TRUE(j.take().empty());
  EXPECT_FALSE(fs::exists(path_)) << "a settled journal leaves no file";
}

TEST_F(CaptureJournalTest, ForgetsDeletedContentAndSkipsWhatIsNoEntry) {
  auto j = journal();
  j.keep(1, clip("a", "1111"));
  j.keep(2, clip("b", "2222"));
  j.keep(3, clip("a2", "1111"));
  j.forget("1111");
  EXPECT_EQ(ids(j.take()), (std::vector<std::string>{"b"}));

  EXPECT_FALSE(j.keep(4, Json::array({1, 2})));
  // A crash in the middle of an append leaves a torn last line.
  {
    std::ofstream out(path_, std::ios::app);
    out << "not json\n" << R"({"seq":-4,"clip":{}})" << "\n" << R"({"seq":5,"clip":"x"})" << "\n"
        << R"({"seq":6,"clip":{"content_hash":"33)";
  }
  EXPECT_EQ(ids(j.take()), (std::vector<std::string>{"b"}));
  EXPECT_TRUE(j.keep(7, clip("d", "4444")));
  EXPECT_EQ(ids(j.take()), (std::vector<std::string>{"b", "d"}));
}

TEST_F(CaptureJournalTest, EachAppendLandsInTheFileAtTheJournalsPathWhateverHappenedToItsOpenFile) {
  // The journal keeps its file open between appends; anything that put
  // another file in its place (or none) must not swallow the next entry.
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> meddle;
  };
  const std::vector<Case> cases = {
      {"removed", [](const std::string& path) { fs::remove(path); }},
      {"replaced by a rename", [](const std::string& path) {
         std::ofstream(path + ".new") << R"({"seq":50,"clip":{"id":"other","content_hash":"5555"}})" << "\n";
         fs::rename(path + ".new", path);
       }},
      {"appended to by another writer, torn", [](const std::string& path) {
         std::ofstream(path, std::ios::app) << R"({"seq":51,"clip":{"id":"torn)";
       }},
      {"left alone", [](const std::string&) {}},
  };
  for (const Case& c : cases) {
    fs::remove(path_);
    auto j = journal();
    ASSERT_TRUE(j.keep(1, clip("a", "1111"))) << c.what;
    c.meddle(path_);
    ASSERT_TRUE(j.keep(2, clip("b", "2222"))) << c.what;
    // What a start after a crash right now reads from the path.
    std::vector<std::string> read = ids(journal().take());
    EXPECT_FALSE(read.empty()) << c.what;
    EXPECT_EQ(read.back(), "b") << c.what;
  }
  // After a rewrite (a forget), appends go to the rewritten file.
  auto j = journal();
  j.keep(3, clip("c", "3333"));
  j.forget("1111");
  j.keep(4, clip("d", "4444"));
  EXPECT_EQ(ids(journal().take()), (std::vector<std::string>{"b", "c", "d"}));
}

TEST_F(CaptureJournalTest, StaysBoundedAndReadsTheStoredNumberOnlyNowAndThen) {
  auto j = journal();
  std::uint64_t seq = 0;
  for (std::size_t i = 1; i < kJournalPruneEvery; ++i) j.keep(++seq, clip("c" + std::to_string(i), "h"));
  EXPECT_EQ(reads_, 0);
  committed_ = std::to_string(seq - 1);
  j.keep(++seq, clip("last", "h"));
  EXPECT_EQ(reads_, 1);
  EXPECT_EQ(ids(journal().take()), (std::vector<std::string>{"c" + std::to_string(kJournalPruneEvery - 1), "last"}));

  // Far more captures than the history keeps, none committed: the newest stay.
  committed_.reset();
  for (std::size_t i = 0; i < 2 * kMaxJournalEntries; ++i) j.keep(++seq, clip("n" + std::to_string(i), "h"));
  Json entries = j.take();
  ASSERT_EQ(entries.size(), kMaxJournalEntries);
  EXPECT_EQ(entries.back().at("clip").at("id"), "n" + std::to_string(2 * kMaxJournalEntries - 1));
}

}  // namespace
}  // namespace quillane
