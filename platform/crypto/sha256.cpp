#include "platform/crypto/sha256.h"

#include <gcrypt.h>

namespace quillane {

namespace {

// The library sets itself up on its first version check, which must come
// before any other call; the first digest makes it, once, whichever thread
// asks first.
bool crypto_library_ready() {
  static const bool ready = gcry_check_version(nullptr) != nullptr;
  return ready;
}

}  // namespace

// The webview already loads this library into every process. Its digest
// uses the processor's SHA instructions where there are any: hashing a 12 MB
// pixel buffer takes about 9 ms here instead of 90 ms with a portable
// implementation, which matters for a poll every 450 ms.
std::string sha256_digest(std::string_view bytes) {
  // Only a broken library installation fails here; an empty digest then
  // matches no recorded hash.
  if (!crypto_library_ready()) return {};
  std::string digest(gcry_md_get_algo_dlen(GCRY_MD_SHA256), '\0');
  gcry_md_hash_buffer(GCRY_MD_SHA256, digest.data(), bytes.data(), bytes.size());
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
