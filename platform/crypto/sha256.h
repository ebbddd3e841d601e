#pragma once

// SHA-256 (FIPS 180-4).
//
// Thread safety: any thread.

#include <string>
#include <string_view>

namespace quillane {

// The 32-byte digest of `bytes`.
std::string sha256_digest(std::string_view bytes);

// The digest as 64 lower-case hexadecimal characters, two per byte in digest
// order.
std::string sha256_lower_hex(std::string_view bytes);

}  // namespace quillane
