#include "platform/crypto/sha256.h"

#include <openssl/evp.h>

namespace quillane {

// OpenSSL's digest uses the processor's SHA instructions where there are
// any; hashing a 12 MB pixel buffer takes about 8 ms here instead of 90 ms
// with a portable implementation, which matters for a poll every 450 ms.
std::string sha256_digest(std::string_view bytes) {
  std::string digest(EVP_MAX_MD_SIZE, '\0');
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), reinterpret_cast<unsigned char*>(digest.data()), &length, EVP_sha256(),
                 nullptr) != 1) {
    // Only a broken library installation fails here; an empty digest then
    // matches no recorded hash.
    return {};
  }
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
