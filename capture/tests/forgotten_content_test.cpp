/*
 * Checks the memory kept of a deleted clip, which lets the same content be captured again once it
 * is copied anew. Forgetting stores the hash with the clipboard's owner count; a later look
 * compares both, and on a match under a different count it empties the last recorded hash and
 * drops the memory. The two cells are shared by both calls.
 */
#include "capture/forgotten_content.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

// Starts with H as the last recorded content and nothing forgotten.
struct Cells {
  ForgottenCell forgotten;
  LockedCell<std::string> last_hash{std::string("H")};
};

TEST(ForgottenContent, OnlyTheLastRecordedContentWithAKnownOwnerCountIsRemembered) {
  struct Case {
    const char* name;
    std::string deleted;
    std::optional<std::uint64_t> count;
    bool remembered;
  };
  for (const Case& c : {Case{"the last recorded", "H", 4, true}, Case{"an older clip", "K", 4, false},
                        Case{"no owner count", "H", std::nullopt, false}, Case{"an empty hash", "", 4, false}}) {
    Cells cells;
    // An older record is planted first, so the refused cases must clear it and not merely leave it
    // alone.
    cells.forgotten.store(ForgottenContent{"old", 1});
    forget_content(cells.forgotten, cells.last_hash, c.deleted, c.count);
    EXPECT_EQ(cells.forgotten.load().value().has_value(), c.remembered) << c.name;
    EXPECT_EQ(cells.last_hash.load().value(), "H") << c.name;
  }
}

// The three refusals leave the record in place, otherwise the fourth call, with count 5 against
// the stored 4, could not succeed.
TEST(ForgottenContent, ReopensOnceForTheSameContentUnderAnotherOwner) {
  Cells cells;
  forget_content(cells.forgotten, cells.last_hash, "H", 4);
  EXPECT_FALSE(reopen_if_copied_again(cells.forgotten, cells.last_hash, "H", 4)) << "the same owner";
  EXPECT_FALSE(reopen_if_copied_again(cells.forgotten, cells.last_hash, "H", std::nullopt)) << "owner unknown";
  EXPECT_FALSE(reopen_if_copied_again(cells.forgotten, cells.last_hash, "K", 5)) << "other content";
  EXPECT_TRUE(reopen_if_copied_again(cells.forgotten, cells.last_hash, "H", 5));
  // With the hash emptied, H no longer equals the last recorded content.
  EXPECT_EQ(cells.last_hash.load().value(), "");
  EXPECT_FALSE(cells.forgotten.load().value().has_value());
  cells.last_hash.store("H");
  EXPECT_FALSE(reopen_if_copied_again(cells.forgotten, cells.last_hash, "H", 6)) << "used up";
}

TEST(ForgottenContent, ARecordIsDroppedOnceOtherContentWasRecorded) {
  Cells cells;
  forget_content(cells.forgotten, cells.last_hash, "H", 4);
  cells.last_hash.store("K");
  // The record is for H while K is now the last hash, so the record is stale and this call
  // discards it.
  EXPECT_FALSE(reopen_if_copied_again(cells.forgotten, cells.last_hash, "K", 5));
  EXPECT_FALSE(cells.forgotten.load().value().has_value());
  // Putting H back does not revive the discarded record.
  cells.last_hash.store("H");
  EXPECT_FALSE(reopen_if_copied_again(cells.forgotten, cells.last_hash, "H", 6));
  EXPECT_EQ(cells.last_hash.load().value(), "H");
}

TEST(ForgottenContent, BrokenLocksGiveFalse) {
  Cells cells;
  forget_content(cells.forgotten, cells.last_hash, "H", 4);
  cells.last_hash.mark_broken();
  EXPECT_FALSE(reopen_if_copied_again(cells.forgotten, cells.last_hash, "H", 5));
  Cells other;
  // Here the store itself meets the broken lock, so forgetting has to get through without a
  // record.
  other.forgotten.mark_broken();
  forget_content(other.forgotten, other.last_hash, "H", 4);
  EXPECT_FALSE(reopen_if_copied_again(other.forgotten, other.last_hash, "H", 5));
}

}  // namespace
}  // namespace quillane
