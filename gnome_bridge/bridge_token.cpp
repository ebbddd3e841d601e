#include "gnome_bridge/bridge_token.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/net/http_header_text.h"
#include "platform/text/unicode_text.h"

namespace quillane {
namespace {

constexpr std::size_t kFreshTokenBytes = 32;  // 64 hexadecimal characters

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return content.str();
}

std::optional<std::string> usable_token(const std::filesystem::path& token_file) {
  auto content = read_file(token_file);
  if (!content || !net::is_valid_utf8(*content)) return std::nullopt;
  std::string_view token = trim_unicode_white_space(*content);
  if (token.size() < kMinimumBridgeTokenBytes) return std::nullopt;
  return std::string(token);
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes `content` to a new private file beside `path` and renames it over
// `path`. mkstemp creates the file with mode 0600, so no other user can open
// it at any point; the rename replaces the old file (a link or a file with
// looser permissions included) in one step.
bool replace_with_private_file(const std::filesystem::path& path, std::string_view content) {
  std::string temp = path.string() + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = write_all(fd, content);
  ::fchmod(fd, 0600);  // mkstemp's mode already; said once more in case of an unusual libc
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  ::chmod(path.c_str(), 0600);  // errors ignored
  return true;
}

}  // namespace

std::optional<std::filesystem::path> bridge_token_path() {
  const char* home = std::getenv("HOME");
  if (!home || !net::is_valid_utf8(home)) return std::nullopt;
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
  std::error_code ignored;
  std::filesystem::create_directories(token_file.parent_path(), ignored);
  if (auto token = usable_token(token_file)) return token;
  auto token = generate_bridge_token();
  if (!token || !replace_with_private_file(token_file, *token)) return std::nullopt;
  return token;
}

}  // namespace quillane
