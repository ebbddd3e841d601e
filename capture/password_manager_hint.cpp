/*
 * Decides whether clipboard content carries the password manager mark, and records the hash of
 * marked content without emitting it. The overload taking a `Clipboard` fetches the offered types
 * and passes them, with a reading callback, to the overload that holds the rule, so the rule can
 * run on a plain list too. Holding back reads the content afresh and leaves its result in
 * `last_hash`.
 */
#include "capture/password_manager_hint.h"

#include "capture/change_detection.h"
#include "capture/png_rendition.h"
#include "platform/text/unicode_text.h"

namespace quillane {

bool is_password_manager_hint_type(std::string_view type) {
  return trim_unicode_white_space(type) == kPasswordManagerHintType;
}

bool is_secret_hint_value(std::string_view bytes) {
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  return trim_unicode_white_space(bytes) == kPasswordManagerSecretValue;
}

HintVerdict read_password_manager_hint(const std::vector<std::string>& offered, const HintTypeReader& read_type) {
  for (const auto& type : offered) {
    if (!is_password_manager_hint_type(type)) continue;
    auto hint = read_type(type);
    switch (hint.outcome) {
      case ReadOutcome::Ok: return {is_secret_hint_value(hint.value), true};
      case ReadOutcome::Absent: return {true, true};
      case ReadOutcome::Failed: break;
    }
    // Reached from Failed alone: that `break` leaves the switch, not the loop, and this return
    // keeps later types from being tried.
    return {true, false};
  }
  return {false, true};
}

HintVerdict read_password_manager_hint(Clipboard& clipboard) {
  auto types = clipboard.offered_types();
  if (types.outcome == ReadOutcome::Failed) return {false, false};
  return read_password_manager_hint(types.value,
                                    [&clipboard](std::string_view type) { return clipboard.read_type(type); });
}

void hold_back_marked_clipboard_content(Clipboard& clipboard, LockedCell<std::string>& last_hash) {
  auto text = clipboard.read_text();
  if (text.ok() && !trim_unicode_white_space(text.value).empty()) {
    last_hash.store(normalized_text_hash(text.value));
    return;
  }
  auto image = clipboard.read_image();
  if (!image.ok() || image.value.rgba.empty()) return;
  // The rendition is hashed, not the raw pixels, so the value compares with hashes of PNG bytes.
  if (auto png = png_rendition(image.value.width, image.value.height, image.value.rgba))
    last_hash.store(sha256_hex(*png));
}

}  // namespace quillane
