#include "capture/forgotten_content.h"

namespace quillane {

void forget_content(ForgottenCell& forgotten, LockedCell<std::string>& last_hash, const std::string& hash,
                    std::optional<std::uint64_t> owner_changes) {
  try {
    const auto recorded = last_hash.load();
    std::optional<ForgottenContent> record;
    if (recorded && !hash.empty() && *recorded == hash && owner_changes)
      record = ForgottenContent{hash, *owner_changes};
    forgotten.store(std::move(record));
  } catch (...) {
    // Out of memory: nothing is remembered, as before.
  }
}

bool reopen_if_copied_again(ForgottenCell& forgotten, LockedCell<std::string>& last_hash, const std::string& hash,
                            std::optional<std::uint64_t> owner_changes) {
  try {
    const auto record = forgotten.load();
    if (!record || !*record) return false;
    const auto recorded = last_hash.load();
    if (!recorded || *recorded != (*record)->hash) {
      // Something else was recorded since: a copy of the deleted content is
      // new again without help.
      forgotten.store(std::nullopt);
      return false;
    }
    if ((*record)->hash != hash || !owner_changes || *owner_changes == (*record)->owner_changes) return false;
    forgotten.store(std::nullopt);
    bool cleared = false;
    last_hash.with([&](std::string& current) {
      if (current != hash) return;
      current.clear();
      cleared = true;
    });
    return cleared;
  } catch (...) {
    return false;
  }
}

}  // namespace quillane
