#include "platform/text/unicode_text.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace quillane {

Utf8Character decode_utf8_front(std::string_view text) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t need = 0;
  char32_t cp = 0;
  unsigned char lo = 0x80, hi = 0xbf;  // allowed range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    need = 1;
    cp = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    need = 2;
    cp = lead & 0x0f;
    if (lead == 0xe0) lo = 0xa0;  // shorter forms are overlong
    if (lead == 0xed) hi = 0x9f;  // U+D800 and above are surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    need = 3;
    cp = lead & 0x07;
    if (lead == 0xf0) lo = 0x90;  // overlong
    if (lead == 0xf4) hi = 0x8f;  // beyond U+10FFFF
  } else {
    return {std::nullopt, 1};
  }
  for (std::size_t i = 1; i <= need; ++i) {
    if (i >= text.size()) return {std::nullopt, i};
    const unsigned char c = b(i);
    const unsigned char min = i == 1 ? lo : 0x80;
    const unsigned char max = i == 1 ? hi : 0xbf;
    if (c < min || c > max) return {std::nullopt, i};
    cp = cp << 6 | (c & 0x3f);
  }
  return {cp, need + 1};
}

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const Utf8Character d = decode_utf8_front(bytes);
    if (!d.code_point) return false;
    bytes.remove_prefix(d.length);
  }
  return true;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xc0 | cp >> 6));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | cp >> 12));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | cp >> 18));
    out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) append_utf8(out, c);
  return out;
}

namespace {

// The start of the last character of non-empty `text`.
std::size_t last_character_start(std::string_view text) {
  std::size_t i = text.size() - 1;
  std::size_t steps = 0;
  while (i > 0 && steps < 3 && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) {
    --i;
    ++steps;
  }
  return i;
}

}  // namespace

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view text) {
  while (!text.empty()) {
    const Utf8Character d = decode_utf8_front(text);
    if (!d.code_point || !is_unicode_white_space(*d.code_point)) break;
    text.remove_prefix(d.length);
  }
  while (!text.empty()) {
    const std::size_t start = last_character_start(text);
    const std::string_view tail = text.substr(start);
    const Utf8Character d = decode_utf8_front(tail);
    if (!d.code_point || d.length != tail.size() || !is_unicode_white_space(*d.code_point)) break;
    text.remove_suffix(tail.size());
  }
  return text;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Utf8Character d = decode_utf8_front(bytes);
    if (d.code_point) {
      out.append(bytes.substr(0, d.length));
    } else {
      out += "\xEF\xBF\xBD";
    }
    bytes.remove_prefix(d.length);
  }
  return out;
}

std::string unicode_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Character d = decode_utf8_front(text);
    if (!d.code_point) {
      out.append(text.substr(0, d.length));
    } else if (*d.code_point < 0x80) {
      out.push_back(static_cast<char>(g_ascii_tolower(static_cast<gchar>(*d.code_point))));
    } else if (*d.code_point == 0x130) {
      // The one character whose full lower-case mapping is two characters.
      out += "i\xCC\x87";
    } else {
      append_utf8(out, static_cast<char32_t>(g_unichar_tolower(static_cast<gunichar>(*d.code_point))));
    }
    text.remove_prefix(d.length);
  }
  return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return g_ascii_tolower(x) == g_ascii_tolower(y); });
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && equals_ignoring_ascii_case(text.substr(text.size() - suffix.size()), suffix);
}

std::string upper_first_character(std::string_view text) {
  if (text.empty()) return {};
  const Utf8Character d = decode_utf8_front(text);
  std::string out;
  if (!d.code_point) {
    out.append(text.substr(0, d.length));
  } else if (*d.code_point < 0x80) {
    // ASCII directly: the library's full mapping follows the locale for "i".
    out.push_back(static_cast<char>(g_ascii_toupper(static_cast<gchar>(*d.code_point))));
  } else {
    gchar* upper = g_utf8_strup(text.data(), static_cast<gssize>(d.length));
    out += upper;
    g_free(upper);
  }
  out.append(text.substr(d.length));
  return out;
}

}  // namespace quillane
