#pragma once

// Comparison of secrets that a peer presents (tokens, nonces) without an
// early exit, so the time taken tells nothing about how many leading bytes
// matched.
//
// Thread safety: any thread.

#include <cstddef>
#include <string_view>

namespace quillane::net {

// True when `presented` and `expected` are equal byte for byte, lengths
// included. The work depends only on the lengths, not on the contents.
inline bool constant_time_equals(std::string_view presented, std::string_view expected) {
  volatile unsigned char diff = presented.size() == expected.size() ? 0 : 1;
  const std::size_t n = presented.size();
  for (std::size_t i = 0; i < n; ++i) {
    // With unequal lengths the loop still runs over the presented bytes,
    // against the expected text repeated, so it ends no earlier.
    unsigned char e = expected.empty() ? 0 : static_cast<unsigned char>(expected[i % expected.size()]);
    diff = diff | (static_cast<unsigned char>(presented[i]) ^ e);
  }
  return diff == 0;
}

}  // namespace quillane::net
