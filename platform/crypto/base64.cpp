/*
 * Converts between bytes and base64 text by packing three bytes into a 24-bit number and cutting
 * it into four 6-bit indexes, or the reverse. Both directions rest on one alphabet string, from
 * which the decode table is built at compile time.
 */
#include "platform/crypto/base64.h"

#include <array>
#include <cstdint>

namespace quillane {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_decode_table() {
  std::array<std::int8_t, 256> table{};
  // Zero is the valid value of 'A', so characters outside the alphabet, '=' among them, need -1 as
  // their mark.
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto kDecode = make_decode_table();

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Goes through unsigned char because a signed char such as 0xfb would extend its sign bit over
  // the neighbouring bytes.
  const auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    out.push_back(kAlphabet[v >> 18 & 63]);
    out.push_back(kAlphabet[v >> 12 & 63]);
    out.push_back(kAlphabet[v >> 6 & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    // "f" is 0x66, so v is 0x660000; its top two indexes are 25 and 32, giving "Zg==".
    const std::uint32_t v = at(i) << 16;
    out.push_back(kAlphabet[v >> 18 & 63]);
    out.push_back(kAlphabet[v >> 12 & 63]);
    out += "==";
  } else if (rest == 2) {
    const std::uint32_t v = at(i) << 16 | at(i + 1) << 8;
    out.push_back(kAlphabet[v >> 18 & 63]);
    out.push_back(kAlphabet[v >> 12 & 63]);
    out.push_back(kAlphabet[v >> 6 & 63]);
    out.push_back('=');
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // Counts two '=' at most, so in "Z===" the second character is still looked up and rejected.
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const std::size_t pad_here = last ? padding : 0;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if (k >= 4 - pad_here) {
        v <<= 6;  // '=' already checked
        continue;
      }
      const std::int8_t d = kDecode[c];
      if (d < 0) return std::nullopt;  // includes a '=' before the end
      v = v << 6 | static_cast<std::uint32_t>(d);
    }
    // The padding bits of the last group must be zero.
    if (pad_here == 1 && (v & 0xff) != 0) return std::nullopt;
    // "Zh==" gives v = 0x661000, whose low 16 bits are not zero, so it is refused; "Zg==" gives
    // 0x660000 and passes.
    if (pad_here == 2 && (v & 0xffff) != 0) return std::nullopt;
    out.push_back(static_cast<char>(v >> 16 & 0xff));
    if (pad_here < 2) out.push_back(static_cast<char>(v >> 8 & 0xff));
    if (pad_here < 1) out.push_back(static_cast<char>(v & 0xff));
  }
  return out;
}

}  // namespace quillane
