#include "gnome_bridge/bridge_token.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/files/private_file.h"
#include "platform/text/unicode_text.h"

namespace quillane {
namespace {

constexpr std::size_t kFreshTokenBytes = 32;  // 64 hexadecimal characters

// A token file is longer than this only when it is not ours.
constexpr std::size_t kMaxTokenFileBytes = 4096;

// The content of the token file when it can be trusted: a regular file, not
// reached through a symbolic link, owned by this user and open to nobody else.
// Anything else may have been planted or read by another local user, who
// could then report copies in this user's name.
std::optional<std::string> read_private_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> content;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
      static_cast<std::uintmax_t>(st.st_size) <= kMaxTokenFileBytes) {
    std::string bytes(kMaxTokenFileBytes + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
      ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0 && filled <= kMaxTokenFileBytes) content = bytes.substr(0, filled);
        break;
      }
      filled += static_cast<std::size_t>(n);
      if (filled == bytes.size()) break;  // grew past any token
    }
  }
  ::close(fd);
  return content;
}

std::optional<std::string> usable_token(const std::filesystem::path& token_file) {
  auto content = read_private_file(token_file);
  if (!content || !is_valid_utf8(*content)) return std::nullopt;
  std::string_view token = trim_unicode_white_space(*content);
  if (token.size() < kMinimumBridgeTokenBytes) return std::nullopt;
  return std::string(token);
}

}  // namespace

std::optional<std::filesystem::path> bridge_token_path() {
  const char* home = std::getenv("HOME");
  if (!home || !is_valid_utf8(home)) return std::nullopt;
  return std::filesystem::path(home) / ".config" / "quillane" / "bridge.token";
}

std::optional<std::string> generate_bridge_token() {
  unsigned char bytes[kFreshTokenBytes];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    filled += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(2 * sizeof bytes);
  for (unsigned char b : bytes) {
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 0x0F]);
  }
  return token;
}

std::optional<std::string> prepare_bridge_token(const std::filesystem::path& token_file) {
  // The folder is made private as it is created (an existing one is left
  // as the user set it up).
  const std::filesystem::path folder = token_file.parent_path();
  std::error_code ignored;
  if (!std::filesystem::exists(folder, ignored)) {
    std::filesystem::create_directories(folder.parent_path(), ignored);
    ::mkdir(folder.c_str(), 0700);
  }
  if (auto token = usable_token(token_file)) return token;
  auto token = generate_bridge_token();
  if (!token || !replace_with_private_file(token_file, *token)) return std::nullopt;
  return token;
}

}  // namespace quillane
