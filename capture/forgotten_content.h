#pragma once

// Content the user deleted from the history while it was still the last one
// recorded. It stays recorded, so content that merely remains on the
// clipboard is not captured again by itself; a new copy of the same content
// (the clipboard taken afresh by another program) is captured like any other.
//
// The record keeps the clipboard's owner-change count at the deletion: a
// capture path that reads the same content under another count, from an
// owner that is not this program, reopens it.
//
// Thread safety: any thread. The record's lock and `last_hash`'s lock are
// each held for one copy or compare-and-store, never together.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/forgotten_content.h"
#include "platform/core/locked_cell.h"

namespace quillane {

// Called when the user deleted the clip of `hash`. Remembered only when it is
// the last recorded hash (otherwise a new copy of it is new anyway) and the
// owner-change count is known; else any earlier record is dropped.
void forget_content(ForgottenCell& forgotten, LockedCell<std::string>& last_hash, const std::string& hash,
                    std::optional<std::uint64_t> owner_changes);

// Called by a capture path with the hash it read and the owner-change count
// it read it under. When that is the forgotten content, copied again (another
// count), the record is used up and `last_hash` is cleared, so the emission
// that follows announces it. True when it reopened. A record whose hash is no
// longer the last recorded one is dropped.
bool reopen_if_copied_again(ForgottenCell& forgotten, LockedCell<std::string>& last_hash, const std::string& hash,
                            std::optional<std::uint64_t> owner_changes);

}  // namespace quillane
