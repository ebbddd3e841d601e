#include "platform/wayland/compositor_window_probe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/text/unicode_text.h"

namespace quillane {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kAnswerLimit{500};
// A tree of thousands of windows stays far below this.
constexpr std::size_t kMaxReplyBytes = 16u << 20;

constexpr char kSwayMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t kSwayGetTree = 4;

// A connected Unix socket with a deadline for the whole exchange.
class Connection {
 public:
  explicit Connection(const std::string& path) : deadline_(Clock::now() + kAnswerLimit) {
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof(address.sun_path)) return;
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) close();
  }
  ~Connection() { close(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool write_all(std::string_view bytes) {
    while (fd_ >= 0 && !bytes.empty()) {
      if (!wait(POLLOUT)) return false;
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return fd_ >= 0;
  }
  // Exactly `count` bytes, or until the peer closes when `count` is nothing.
  std::optional<std::string> read(std::optional<std::size_t> count) {
    std::string out;
    char chunk[65536];
    while (fd_ >= 0 && (!count || out.size() < *count)) {
      if (!wait(POLLIN)) return std::nullopt;
      std::size_t want = count ? std::min(sizeof chunk, *count - out.size()) : sizeof chunk;
      ssize_t n = ::recv(fd_, chunk, want, 0);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n < 0) return std::nullopt;
      if (n == 0) return count ? std::nullopt : std::optional(out);
      out.append(chunk, static_cast<std::size_t>(n));
      if (out.size() > kMaxReplyBytes) return std::nullopt;
    }
    if (fd_ < 0) return std::nullopt;
    return out;
  }

 private:
  bool wait(short events) {
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
      if (left <= 0) return false;
      pollfd fd{fd_, events, 0};
      int ready = ::poll(&fd, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      return ready > 0 && (fd.revents & (events | POLLHUP));
    }
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  Clock::time_point deadline_;
};

std::string sway_message(std::uint32_t type, std::string_view payload) {
  std::string message(kSwayMagic, sizeof kSwayMagic);
  auto length = static_cast<std::uint32_t>(payload.size());
  message.append(reinterpret_cast<const char*>(&length), sizeof length);
  message.append(reinterpret_cast<const char*>(&type), sizeof type);
  message.append(payload);
  return message;
}

std::optional<std::string> text_field(const nlohmann::json& node, const char* key) {
  auto it = node.find(key);
  if (it == node.end() || !it->is_string()) return std::nullopt;
  return utf8_lossy(it->get<std::string>());
}

std::optional<std::uint64_t> pid_field(const nlohmann::json& node) {
  auto it = node.find("pid");
  if (it == node.end() || !it->is_number_integer() || it->get<std::int64_t>() <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(it->get<std::int64_t>());
}

const nlohmann::json* find_focused(const nlohmann::json& node, int depth) {
  if (!node.is_object() || depth > 256) return nullptr;
  auto focused = node.find("focused");
  if (focused != node.end() && focused->is_boolean() && focused->get<bool>()) return &node;
  for (const char* list : {"nodes", "floating_nodes"}) {
    auto children = node.find(list);
    if (children == node.end() || !children->is_array()) continue;
    for (const auto& child : *children)
      if (const auto* found = find_focused(child, depth + 1)) return found;
  }
  return nullptr;
}

// The questions of one capture (class, title, process) come within
// milliseconds of each other: one answer serves them all for a moment.
constexpr std::chrono::milliseconds kAnswerReuse{100};

class FocusedWindowProbe : public ActiveWindowProbe {
 public:
  std::optional<std::string> active_window_class() override {
    auto window = answer();
    return window ? window->app_id : std::nullopt;
  }
  std::optional<std::string> active_window_title() override {
    auto window = answer();
    if (!window) return std::nullopt;
    return window->title;
  }
  std::optional<std::uint64_t> active_window_pid() override {
    auto window = answer();
    return window ? window->pid : std::nullopt;
  }

 protected:
  virtual std::optional<FocusedWindow> query() = 0;

 private:
  std::optional<FocusedWindow> answer() {
    auto now = Clock::now();
    if (!asked_ || now - *asked_ > kAnswerReuse) {
      last_ = query();
      asked_ = now;
    }
    return last_;
  }
  std::optional<Clock::time_point> asked_;
  std::optional<FocusedWindow> last_;
};

class SwayWindowProbe : public FocusedWindowProbe {
 public:
  explicit SwayWindowProbe(std::string path) : path_(std::move(path)) {}

 private:
  std::optional<FocusedWindow> query() override {
    Connection connection(path_);
    if (!connection.write_all(sway_message(kSwayGetTree, {}))) return std::nullopt;
    auto header = connection.read(sizeof kSwayMagic + 8);
    if (!header || header->compare(0, sizeof kSwayMagic, kSwayMagic, sizeof kSwayMagic) != 0) return std::nullopt;
    std::uint32_t length = 0;
    std::memcpy(&length, header->data() + sizeof kSwayMagic, sizeof length);
    if (length > kMaxReplyBytes) return std::nullopt;
    auto body = connection.read(length);
    if (!body) return std::nullopt;
    return focused_window_in_sway_tree(*body);
  }
  std::string path_;
};

class HyprlandWindowProbe : public FocusedWindowProbe {
 public:
  explicit HyprlandWindowProbe(std::string path) : path_(std::move(path)) {}

 private:
  std::optional<FocusedWindow> query() override {
    Connection connection(path_);
    if (!connection.write_all("j/activewindow")) return std::nullopt;
    auto reply = connection.read(std::nullopt);
    if (!reply) return std::nullopt;
    return active_window_in_hyprland_reply(*reply);
  }
  std::string path_;
};

bool is_socket(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

std::optional<FocusedWindow> focused_window_in_sway_tree(std::string_view tree_json) {
  auto tree = nlohmann::json::parse(tree_json, nullptr, false);
  if (tree.is_discarded()) return std::nullopt;
  const nlohmann::json* node = find_focused(tree, 0);
  if (!node) return std::nullopt;
  // An output or a workspace with the focus means no window has it.
  auto type = text_field(*node, "type");
  if (type != "con" && type != "floating_con") return std::nullopt;
  FocusedWindow window;
  window.app_id = text_field(*node, "app_id");
  if (!window.app_id || window.app_id->empty()) {
    window.app_id.reset();
    if (auto properties = node->find("window_properties"); properties != node->end() && properties->is_object())
      window.app_id = text_field(*properties, "class");
  }
  window.title = text_field(*node, "name").value_or("");
  window.pid = pid_field(*node);
  return window;
}

std::optional<FocusedWindow> active_window_in_hyprland_reply(std::string_view reply_json) {
  auto reply = nlohmann::json::parse(reply_json, nullptr, false);
  if (reply.is_discarded() || !reply.is_object()) return std::nullopt;
  auto app_id = text_field(reply, "class");
  if (!app_id) return std::nullopt;
  FocusedWindow window;
  if (!app_id->empty()) window.app_id = std::move(app_id);
  window.title = text_field(reply, "title").value_or("");
  window.pid = pid_field(reply);
  return window;
}

std::unique_ptr<ActiveWindowProbe> open_sway_window_probe(std::string socket_path) {
  return std::make_unique<SwayWindowProbe>(std::move(socket_path));
}

std::unique_ptr<ActiveWindowProbe> open_hyprland_window_probe(std::string socket_path) {
  return std::make_unique<HyprlandWindowProbe>(std::move(socket_path));
}

std::optional<std::string> hyprland_socket_path(const EnvReader& env) {
  auto signature = env("HYPRLAND_INSTANCE_SIGNATURE");
  if (!signature || signature->empty() || signature->find('/') != std::string::npos || *signature == "." ||
      *signature == "..")
    return std::nullopt;
  if (auto runtime = env("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
    std::string path = *runtime + "/hypr/" + *signature + "/.socket.sock";
    if (is_socket(path)) return path;
  }
  return "/tmp/hypr/" + *signature + "/.socket.sock";
}

std::unique_ptr<ActiveWindowProbe> open_session_window_probe(const EnvReader& env) {
  if (is_wayland_session(env)) {
    if (auto sway = env("SWAYSOCK"); sway && !sway->empty()) return open_sway_window_probe(*sway);
    if (auto hyprland = hyprland_socket_path(env)) return open_hyprland_window_probe(*hyprland);
  }
  return open_x11_active_window_probe();
}

}  // namespace quillane
