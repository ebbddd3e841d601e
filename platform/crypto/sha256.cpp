#include "platform/crypto/sha256.h"

#include <glib.h>

namespace quillane {

std::string sha256_digest(std::string_view bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  // g_checksum_update takes a signed length; feed very large inputs in parts.
  const auto* data = reinterpret_cast<const guchar*>(bytes.data());
  std::size_t left = bytes.size();
  constexpr std::size_t kChunk = std::size_t{1} << 30;
  while (left > 0) {
    const std::size_t n = left < kChunk ? left : kChunk;
    g_checksum_update(checksum, data, static_cast<gssize>(n));
    data += n;
    left -= n;
  }
  std::string digest(32, '\0');
  gsize length = digest.size();
  g_checksum_get_digest(checksum, reinterpret_cast<guint8*>(digest.data()), &length);
  g_checksum_free(checksum);
  digest.resize(length);
  return digest;
}

std::string sha256_lower_hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::string digest = sha256_digest(bytes);
  std::string out;
  out.reserve(digest.size() * 2);
  for (unsigned char byte : digest) {
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0f]);
  }
  return out;
}

}  // namespace quillane
