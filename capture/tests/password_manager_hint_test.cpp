/*
 * Tests how a clipboard's password manager hint becomes a verdict of two flags: marked, the
 * content counts as secret, and settled, the answer is final. A table drives the reader through a
 * callback, then a fake clipboard drives the same rules through a handle. A hint that is listed
 * but cannot be read counts as marked.
 */
#include "capture/password_manager_hint.h"

#include <gtest/gtest.h>

#include "platform/clipboard/testing/fake_clipboard.h"

namespace quillane {
namespace {

// Every capture path reads the hint through the one reader: what it makes of
// each answer the clipboard's owner can give.
TEST(PasswordManagerHint, TheOneReaderFailsClosed) {
  using Read = ClipboardRead<std::string>;
  const std::vector<std::string> hinted{"UTF8_STRING", "x-kde-passwordManagerHint", "text/plain"};
  // The reads column pins that the value is asked for once when the hint is listed and not at all
  // otherwise. In the NUL row the length 8 is given explicitly, six letters and two NULs, because
  // a plain literal would stop at the first NUL.
  struct Case {
    const char* what;
    std::vector<std::string> offered;
    Read answer;
    // Only a failed read leaves settled false; an owner that has nothing for the type gives a
    // final answer, and still a marked one.
    bool marked, settled;
    int reads;
  } cases[] = {
      {"no hint offered", {"UTF8_STRING", "image/png"}, Read::success("secret"), false, true, 0},
      {"nothing offered", {}, Read::success("secret"), false, true, 0},
      {"secret", hinted, Read::success("secret"), true, true, 1},
      {"secret with a line end", hinted, Read::success("secret\n"), true, true, 1},
      {"secret with NUL bytes", hinted, Read::success(std::string("secret\0\0", 8)), true, true, 1},
      {"secret among white space", hinted, Read::success(" \tsecret\r\n"), true, true, 1},
      {"another value", hinted, Read::success("public"), false, true, 1},
      {"another case", hinted, Read::success("Secret"), false, true, 1},
      {"empty", hinted, Read::success(""), false, true, 1},
      {"the owner has nothing for it", hinted, Read::absent("not offered"), true, true, 1},
      {"the read failed", hinted, Read::failed("no answer in time"), true, false, 1},
      {"listed with white space", {" x-kde-passwordManagerHint\t"}, Read::success("secret"), true, true, 1},
      {"listed twice: the first counts", {"x-kde-passwordManagerHint", "x-kde-passwordManagerHint"},
       Read::success("public"), false, true, 1},
      {"another letter case is another type", {"X-KDE-PASSWORDMANAGERHINT"}, Read::success("secret"), false, true, 0},
  };
  for (const auto& c : cases) {
    int reads = 0;
    std::string asked;
    HintVerdict verdict = read_password_manager_hint(c.offered, [&](std::string_view type) {
      ++reads;
      // Keeps the requested name, so the row listed with white space can show that the read uses a
      // name still recognised as the hint.
      asked = type;
      return c.answer;
    });
    EXPECT_EQ(verdict.marked, c.marked) << c.what;
    EXPECT_EQ(verdict.settled, c.settled) << c.what;
    EXPECT_EQ(reads, c.reads) << c.what;
    if (reads) EXPECT_TRUE(is_password_manager_hint_type(asked)) << c.what;  // the name as listed
  }
}

TEST(PasswordManagerHint, ThroughAClipboardHandleATypeListThatFailsIsAskedAgain) {
  auto content = std::make_shared<testing::FakeClipboardContent>();
  testing::FakeClipboard clipboard(content);
  content->copy_text("pass", {{"x-kde-passwordManagerHint", "secret"}});
  EXPECT_TRUE(read_password_manager_hint(clipboard).marked);
  // Now the list of types cannot be had, so nothing says a hint exists: unmarked, but not settled
  // either.
  content->fail_reads = true;
  HintVerdict verdict = read_password_manager_hint(clipboard);
  EXPECT_FALSE(verdict.marked);
  EXPECT_FALSE(verdict.settled);
  content->fail_reads = false;
  // The list works again and names the hint, but reading its value fails, so the verdict turns to
  // marked while staying unsettled.
  content->fail_type_reads = true;
  verdict = read_password_manager_hint(clipboard);
  EXPECT_TRUE(verdict.marked);
  EXPECT_FALSE(verdict.settled);
}

}  // namespace
}  // namespace quillane
