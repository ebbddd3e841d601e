#pragma once

// Change detection for every capture path: a content hash compared with the
// one last recorded, and the "clipboard-changed" event for content that is new.
// The writers use the same hashes to record what the program itself puts on
// the clipboard, so that it is not captured again.
//
// Thread safety: any thread. The only shared state is the `last_hash` cell,
// whose lock is held for one compare-and-store and never while hashing,
// decoding, encoding or emitting.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/app_handle.h"
#include "platform/core/json.h"
#include "platform/core/locked_cell.h"

namespace quillane {

inline constexpr std::string_view kClipboardChangedEvent = "clipboard-changed";

// A text is announced only when, with surrounding white space removed, it has
// at least one and at most this many bytes of UTF-8.
inline constexpr std::size_t kMaxCapturedTextBytes = 10000;
// An image event whose data URL would be longer than this is not sent.
inline constexpr std::size_t kMaxImageDataUrlChars = 1800000;
inline constexpr std::string_view kPngDataUrlPrefix = "data:image/png;base64,";

// 64 lower-case hexadecimal characters of the SHA-256 digest of `bytes`.
std::string sha256_hex(std::string_view bytes);

// The hash of a text as every path compares it: each CR LF pair becomes LF (a
// lone CR stays), Unicode White_Space is removed at both ends, and the UTF-8
// bytes of what remains are hashed. Case and inner white space are kept; a
// blank text hashes as the empty byte sequence.
std::string normalized_text_hash(std::string_view text);

// Stores `hash` in `last_hash` when it differs from the stored one, comparing
// and storing under one lock hold, so of several threads offering the same
// content exactly one gets true. False when equal or when the lock is broken.
bool record_hash_if_new(LockedCell<std::string>& last_hash, const std::string& hash);

// Emits "clipboard-changed" for `text` when it is neither blank nor longer
// than kMaxCapturedTextBytes once trimmed, and its hash is new. Blank and
// over-long texts are not recorded. True when an event was emitted (whether
// or not the sink could deliver it).
bool emit_text_if_new(EventSink& events, LockedCell<std::string>& last_hash, std::string_view text,
                      const std::string& source_tag);
// The same for a caller that holds the text's normalized_text_hash already.
bool emit_text_if_new(EventSink& events, LockedCell<std::string>& last_hash, std::string_view text,
                      const std::string& text_hash, const std::string& source_tag);

// Emits "clipboard-changed" for encoded image bytes whose hash is new. The
// hash is taken over the bytes as handed in and is recorded before decoding,
// so bytes that then fail to decode, to encode, or whose data URL is over the
// limit are not processed again. The event carries the dimensions before
// scaling and a rendition fitted within 1600 x 1600.
bool emit_png_bytes_if_new(EventSink& events, LockedCell<std::string>& last_hash, std::string_view png_bytes,
                           const std::string& source_tag);

// The values of one "clipboard-changed" payload.
struct ClipboardChange {
  std::string kind;                        // "text" or "image"
  std::string content;                     // the text as read, or the image label
  std::string content_hash;
  std::optional<std::string> image_base64;  // the data URL of an image
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::string source_domain;
  std::string copied_at;                   // milliseconds since the epoch, in decimal
};

// The payload object with its eight keys in order; absent values are nulls.
Json clipboard_change_payload(const ClipboardChange& change);

// The wall-clock time in whole milliseconds since 1970-01-01 UTC, in decimal;
// "0" when the clock is before 1970.
std::string copied_at_now();

// "Clipboard Image (<width>x<height>)".
std::string clipboard_image_label(std::uint32_t width, std::uint32_t height);

}  // namespace quillane
