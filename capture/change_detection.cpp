#include "capture/change_detection.h"

#include <chrono>

#include "capture/png_rendition.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/sha256.h"
#include "platform/image/image_codec.h"
#include "platform/text/unicode_text.h"

namespace quillane {
namespace {

// `text` with every CR LF pair replaced by LF; a lone CR stays.
std::string crlf_to_lf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

void emit_change(EventSink& events, const ClipboardChange& change) {
  try {
    events.emit(kClipboardChangedEvent, clipboard_change_payload(change));
  } catch (...) {
    // A failure to deliver the event is not reported; capture goes on.
  }
}

}  // namespace

std::string sha256_hex(std::string_view bytes) { return sha256_lower_hex(bytes); }

std::string normalized_text_hash(std::string_view text) {
  const std::string unified = crlf_to_lf(text);
  return sha256_hex(trim_unicode_white_space(unified));
}

bool record_hash_if_new(LockedCell<std::string>& last_hash, const std::string& hash) {
  bool stored = false;
  try {
    last_hash.with([&](std::string& current) {
      if (current == hash) return;
      current = hash;
      stored = true;
    });
  } catch (...) {
    return false;
  }
  return stored;
}

std::string copied_at_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return millis > 0 ? std::to_string(millis) : "0";
}

std::string clipboard_image_label(std::uint32_t width, std::uint32_t height) {
  return "Clipboard Image (" + std::to_string(width) + "x" + std::to_string(height) + ")";
}

Json clipboard_change_payload(const ClipboardChange& change) {
  Json payload = Json::object();
  payload["kind"] = change.kind;
  payload["content"] = change.content;
  payload["contentHash"] = change.content_hash;
  payload["imageBase64"] = change.image_base64 ? Json(*change.image_base64) : Json(nullptr);
  payload["width"] = change.width ? Json(*change.width) : Json(nullptr);
  payload["height"] = change.height ? Json(*change.height) : Json(nullptr);
  payload["sourceDomain"] = change.source_domain;
  payload["copiedAt"] = change.copied_at;
  return payload;
}

namespace {

bool emit_text_with_hash(EventSink& events, LockedCell<std::string>& last_hash, std::string_view text,
                         const std::string* known_hash, const std::string& source_tag) {
  try {
    const std::string_view trimmed = trim_unicode_white_space(text);
    if (trimmed.empty() || trimmed.size() > kMaxCapturedTextBytes) return false;
    std::string hash = known_hash ? *known_hash : normalized_text_hash(text);
    if (!record_hash_if_new(last_hash, hash)) return false;
    ClipboardChange change;
    change.kind = "text";
    change.content = std::string(text);
    change.content_hash = std::move(hash);
    change.source_domain = source_tag;
    change.copied_at = copied_at_now();
    emit_change(events, change);
    return true;
  } catch (...) {
    // Out of memory while copying the text: nothing is announced.
    return false;
  }
}

}  // namespace

bool emit_text_if_new(EventSink& events, LockedCell<std::string>& last_hash, std::string_view text,
                      const std::string& source_tag) {
  return emit_text_with_hash(events, last_hash, text, nullptr, source_tag);
}

bool emit_text_if_new(EventSink& events, LockedCell<std::string>& last_hash, std::string_view text,
                      const std::string& text_hash, const std::string& source_tag) {
  return emit_text_with_hash(events, last_hash, text, &text_hash, source_tag);
}

bool emit_png_bytes_if_new(EventSink& events, LockedCell<std::string>& last_hash, std::string_view png_bytes,
                           const std::string& source_tag) {
  try {
    if (png_bytes.empty()) return false;
    std::string hash = sha256_hex(png_bytes);
    // From here on the hash stays recorded even when no event follows, so the
    // same bytes are not decoded again.
    if (!record_hash_if_new(last_hash, hash)) return false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<std::string> rendition;
    if (const auto own = last_rendition_size(hash)) {
      // Our own rendition, fresh from the watcher or a reader: decoding and
      // encoding it again would give exactly these bytes.
      width = own->width;
      height = own->height;
      rendition = std::string(png_bytes);
    } else {
      const std::optional<RgbaImage> image = decode_image(png_bytes);
      if (!image) return false;
      width = image->width;
      height = image->height;
      rendition = png_rendition(width, height, image->rgba);
      if (!rendition) return false;
    }
    // Base64 turns every 3 bytes into 4 characters; check before encoding.
    const std::size_t encoded_chars = (rendition->size() + 2) / 3 * 4;
    if (kPngDataUrlPrefix.size() + encoded_chars > kMaxImageDataUrlChars) return false;
    ClipboardChange change;
    change.kind = "image";
    change.content = clipboard_image_label(width, height);
    change.content_hash = std::move(hash);
    change.image_base64 = std::string(kPngDataUrlPrefix) + base64_encode(*rendition);
    change.width = width;
    change.height = height;
    change.source_domain = source_tag;
    change.copied_at = copied_at_now();
    emit_change(events, change);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace quillane
