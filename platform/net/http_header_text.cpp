#include "platform/net/http_header_text.h"

#include "platform/text/unicode_text.h"

namespace quillane::net {
namespace {

// The length of the sequence that starts with `lead` in valid UTF-8.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

char32_t code_point_at(std::string_view s, std::size_t i, std::size_t len) {
  auto at = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
  switch (len) {
    case 1: return at(0);
    case 2: return ((at(0) & 0x1F) << 6) | (at(1) & 0x3F);
    case 3: return ((at(0) & 0x0F) << 12) | ((at(1) & 0x3F) << 6) | (at(2) & 0x3F);
    default: return ((at(0) & 0x07) << 18) | ((at(1) & 0x3F) << 12) | ((at(2) & 0x3F) << 6) | (at(3) & 0x3F);
  }
}

}  // namespace

std::optional<std::size_t> find_header_end(std::string_view bytes) {
  std::size_t p = bytes.find("\r\n\r\n");
  if (p == std::string_view::npos) return std::nullopt;
  return p;
}

bool is_valid_utf8(std::string_view bytes) { return utf8_lossy(bytes) == bytes; }

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0, word_start = std::string_view::npos;
  while (i < text.size()) {
    std::size_t len = std::min(sequence_length(static_cast<unsigned char>(text[i])), text.size() - i);
    if (is_unicode_white_space(code_point_at(text, i, len))) {
      if (word_start != std::string_view::npos) words.push_back(text.substr(word_start, i - word_start));
      word_start = std::string_view::npos;
    } else if (word_start == std::string_view::npos) {
      word_start = i;
    }
    i += len;
  }
  if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
  return words;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::vector<HeaderField> header_fields(std::string_view header_text) {
  std::vector<HeaderField> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t lf = header_text.find('\n', start);
    std::size_t end = lf == std::string_view::npos ? header_text.size() : lf;
    std::string_view line = header_text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos)
      fields.push_back({trim_unicode_white_space(line.substr(0, colon)), trim_unicode_white_space(line.substr(colon + 1))});
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return fields;
}

}  // namespace quillane::net
