#pragma once

// Turns a fuzzer's input into a stream of reads: the first two bytes choose
// how the rest is cut into reads and whether the stream ends or fails, so
// the fuzzer explores packet boundaries as well as content.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/testing/loopback_client.h"

namespace quillane::fuzzing {

struct FuzzInput {
  std::vector<std::string> chunks;
  bool fail_at_end = false;
  std::uint8_t flags = 0;
};

inline FuzzInput split_input(const std::uint8_t* data, std::size_t size) {
  FuzzInput input;
  if (size < 2) return input;
  std::uint32_t state = (static_cast<std::uint32_t>(data[0]) << 8) | data[1];
  input.fail_at_end = (data[0] & 1) != 0;
  input.flags = data[1];
  const char* rest = reinterpret_cast<const char*>(data + 2);
  std::size_t left = size - 2;
  while (left > 0) {
    state = state * 1103515245u + 12345u;
    // Mostly small reads, sometimes whole 4 KiB reads and beyond.
    std::size_t n = (state >> 16) % 8 == 0 ? 1 + (state >> 8) % 6000 : 1 + (state >> 16) % 64;
    n = std::min(n, left);
    input.chunks.emplace_back(rest, n);
    rest += n;
    left -= n;
  }
  return input;
}

// Stops the fuzzer with a finding when an expectation fails.
inline void expect(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace quillane::fuzzing
