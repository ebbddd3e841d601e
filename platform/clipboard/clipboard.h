#pragma once

// The system clipboard as the capture paths and the writers see it.
//
// Clipboard data comes from other programs and may be slow, wrong or hostile:
// every read has a time limit and answers Failed when the owner does not
// answer in time, so no caller is ever blocked for long by another program.
//
// Thread safety: a handle may be used from any one thread at a time (the
// watcher keeps one for its life; a command opens its own).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillane {

// 8-bit RGBA pixels, rows top to bottom with no gaps between rows.
struct ClipboardImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string rgba;
};

// A type offered beside a text, with the bytes served for it.
struct ExtraClipboardType {
  std::string type;
  std::string bytes;
};

enum class ReadOutcome {
  Ok,      // the value was read
  Absent,  // the clipboard holds nothing of this kind (a definite answer)
  Failed,  // the owner did not answer in time, or the data could not be used
};

template <class T>
struct ClipboardRead {
  ReadOutcome outcome = ReadOutcome::Failed;
  T value{};
  std::string error;  // a description when the outcome is not Ok

  bool ok() const { return outcome == ReadOutcome::Ok; }
  static ClipboardRead success(T v) { return {ReadOutcome::Ok, std::move(v), {}}; }
  static ClipboardRead absent(std::string why) { return {ReadOutcome::Absent, T{}, std::move(why)}; }
  static ClipboardRead failed(std::string why) { return {ReadOutcome::Failed, T{}, std::move(why)}; }
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // The names of the types the clipboard's owner offers (MIME types such as
  // "image/png", or target names such as "UTF8_STRING").
  virtual ClipboardRead<std::vector<std::string>> offered_types() = 0;
  // The bytes the owner gives for `type`, unchanged.
  virtual ClipboardRead<std::string> read_type(std::string_view type) = 0;
  // The clipboard's text as UTF-8 (invalid bytes become U+FFFD).
  virtual ClipboardRead<std::string> read_text() = 0;
  // The clipboard's image, decoded from the best image type offered.
  virtual ClipboardRead<ClipboardImage> read_image() = 0;

  // Puts a text or an image on the clipboard; the program serves it to other
  // programs until something else is copied or the process ends. False with a
  // description in `error` on failure.
  virtual bool set_text(std::string_view text, std::string* error) = 0;
  virtual bool set_image(const ClipboardImage& image, std::string* error) = 0;
  // Puts a text on the clipboard together with further types, each served
  // with fixed bytes (a hint for other clipboard programs, for example).
  virtual bool set_text_with_types(std::string_view text, const std::vector<ExtraClipboardType>& extra_types,
                                   std::string* error) = 0;

  // A count that grows whenever some program (this one included) takes the
  // clipboard. Nothing when the platform does not report it. While the count
  // stays the same, the clipboard's owner and so its content are unchanged,
  // for every owner that takes the clipboard afresh when it has new content.
  virtual std::optional<std::uint64_t> owner_changes() = 0;

  // Whether the program that took the clipboard last is this one (its own
  // writes, and text copied inside its own page). Nothing when the platform
  // cannot tell.
  virtual std::optional<bool> owned_by_this_program() { return std::nullopt; }
};

using ClipboardPtr = std::unique_ptr<Clipboard>;

// Opens a handle; nothing and a description in `error` when the clipboard
// cannot be reached (no display).
using ClipboardOpener = std::function<ClipboardPtr(std::string* error)>;

}  // namespace quillane
