// The compositor probes: the replies of Sway's GET_TREE and Hyprland's
// "j/activewindow" read as a focused window, and the probes against real Unix
// sockets that speak each protocol (a silent or a garbling peer included).

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "platform/wayland/compositor_window_probe.h"

namespace quillane {
namespace {

TEST(SwayTree, FindsTheFocusedWindowWhereverItIs) {
  struct Case {
    const char* name;
    const char* tree;
    std::optional<std::string> app_id;
    std::string title;
    bool found;
  };
  const Case cases[] = {
      {"native window deep in a workspace",
       R"({"type":"root","focused":false,"nodes":[{"type":"output","nodes":[{"type":"workspace","nodes":[
           {"type":"con","focused":false,"app_id":"kitty","name":"shell"},
           {"type":"con","focused":true,"app_id":"org.gnome.TextEditor","name":"notes.txt"}]}]}]})",
       "org.gnome.TextEditor", "notes.txt", true},
      {"floating window",
       R"({"type":"root","nodes":[{"type":"workspace","nodes":[],"floating_nodes":[
           {"type":"floating_con","focused":true,"app_id":"firefox","name":"Docs"}]}]})",
       "firefox", "Docs", true},
      {"XWayland window answers with its class",
       R"({"nodes":[{"type":"con","focused":true,"app_id":null,"name":"Slack",
           "window_properties":{"class":"Slack","instance":"slack"}}]})",
       "Slack", "Slack", true},
      {"a window without any name", R"({"nodes":[{"type":"con","focused":true}]})", std::nullopt, "", true},
      {"an empty workspace holds the focus", R"({"nodes":[{"type":"workspace","focused":true,"name":"1"}]})",
       std::nullopt, "", false},
      {"nothing focused", R"({"nodes":[{"type":"con","focused":false,"app_id":"kitty"}]})", std::nullopt, "",
       false},
      {"not JSON", "i3-ipc garbage", std::nullopt, "", false},
      {"invalid UTF-8 in the title", "{\"nodes\":[{\"type\":\"con\",\"focused\":true,\"app_id\":\"a\",\"name\":\"x\xff\"}]}",
       std::nullopt, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = focused_window_in_sway_tree(c.tree);
    ASSERT_EQ(window.has_value(), c.found);
    if (!c.found) continue;
    EXPECT_EQ(window->app_id, c.app_id);
    EXPECT_EQ(window->title, c.title);
  }
}

TEST(SwayTree, AVeryDeepTreeDoesNotExhaustTheStack) {
  std::string tree;
  for (int i = 0; i < 100000; ++i) tree += R"({"nodes":[)";
  for (int i = 0; i < 100000; ++i) tree += "]}";
  EXPECT_FALSE(focused_window_in_sway_tree(tree).has_value());
}

TEST(HyprlandReply, ReadsClassAndTitle) {
  auto window =
      active_window_in_hyprland_reply(R"({"address":"0x1","class":"code-oss","title":"main.cpp","pid":77})");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->app_id, "code-oss");
  EXPECT_EQ(window->title, "main.cpp");
  EXPECT_EQ(window->pid, std::optional<std::uint64_t>(77));
  EXPECT_FALSE(active_window_in_hyprland_reply(R"({"class":"x","pid":-1})")->pid);
  EXPECT_FALSE(active_window_in_hyprland_reply("{}"));
  EXPECT_FALSE(active_window_in_hyprland_reply("Invalid"));
  auto unnamed = active_window_in_hyprland_reply(R"({"class":"","title":"t"})");
  ASSERT_TRUE(unnamed);
  EXPECT_FALSE(unnamed->app_id);
}

// A Unix socket server on its own thread; `answer` gets each connection.
class SocketPeer {
 public:
  explicit SocketPeer(std::function<void(int)> answer) : answer_(std::move(answer)) {
    char pattern[] = "/tmp/quillane-probe-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    path_ = dir_ + "/peer.sock";
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd_, 8), 0);
    thread_ = std::thread([this] {
      for (;;) {
        int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0) return;
        answer_(client);
        ::close(client);
      }
    });
  }
  ~SocketPeer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
    ::unlink(path_.c_str());
    ::rmdir(dir_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::function<void(int)> answer_;
  std::string dir_, path_;
  int fd_ = -1;
  std::thread thread_;
};

std::string read_exactly(int fd, std::size_t count) {
  std::string out(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    ssize_t n = ::read(fd, out.data() + got, count - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

void write_all(int fd, const std::string& bytes) {
  std::size_t put = 0;
  while (put < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + put, bytes.size() - put, MSG_NOSIGNAL);
    if (n <= 0) return;
    put += static_cast<std::size_t>(n);
  }
}

std::string sway_frame(std::uint32_t type, const std::string& payload) {
  std::string frame = "i3-ipc";
  auto length = static_cast<std::uint32_t>(payload.size());
  frame.append(reinterpret_cast<const char*>(&length), 4);
  frame.append(reinterpret_cast<const char*>(&type), 4);
  return frame + payload;
}

TEST(SwayProbe, AsksForTheTreeAndAnswersClassTitleAndProcess) {
  std::string asked;
  std::atomic<int> connections{0};
  SocketPeer peer([&](int client) {
    ++connections;
    asked = read_exactly(client, 14);
    write_all(client,
              sway_frame(4, R"({"nodes":[{"type":"con","focused":true,"app_id":"kitty","name":"~","pid":4242}]})"));
  });
  auto probe = open_sway_window_probe(peer.path());
  EXPECT_EQ(probe->active_window_class(), "kitty");
  EXPECT_EQ(probe->active_window_title(), "~");
  EXPECT_EQ(probe->active_window_pid(), std::optional<std::uint64_t>(4242));
  EXPECT_EQ(asked, sway_frame(4, ""));
  // The questions of one capture share one answer.
  EXPECT_EQ(connections.load(), 1);
}

TEST(SwayProbe, SilentTruncatedOrMissingPeersGiveNothingQuickly) {
  std::map<std::string, std::function<void(int)>> peers = {
      {"silent", [](int client) { read_exactly(client, 14), read_exactly(client, 1); }},  // until the probe gives up
      {"truncated", [](int client) {
         read_exactly(client, 14);
         std::string frame = sway_frame(4, R"({"nodes":[]})");
         write_all(client, frame.substr(0, frame.size() - 3));
       }},
      {"wrong magic", [](int client) { read_exactly(client, 14), write_all(client, "xxxxxx\x02\0\0\0\x04\0\0\0{}"); }},
      {"huge length", [](int client) { read_exactly(client, 14), write_all(client, std::string("i3-ipc\xff\xff\xff\x7f\x04\0\0\0", 14)); }},
  };
  for (auto& [name, answer] : peers) {
    SCOPED_TRACE(name);
    SocketPeer peer(answer);
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(open_sway_window_probe(peer.path())->active_window_class());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
  }
  EXPECT_FALSE(open_sway_window_probe("/nonexistent/sway.sock")->active_window_class());
}

TEST(HyprlandProbe, SendsTheRequestAndReadsToTheEnd) {
  std::string asked;
  SocketPeer peer([&](int client) {
    char buffer[64];
    ssize_t n = ::read(client, buffer, sizeof buffer);
    asked.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    write_all(client, R"({"class":"firefox","title":"Quillane Dashboard"})");
  });
  auto probe = open_hyprland_window_probe(peer.path());
  EXPECT_EQ(probe->active_window_class(), "firefox");
  EXPECT_EQ(probe->active_window_title(), "Quillane Dashboard");
  EXPECT_EQ(asked, "j/activewindow");
}

TEST(HyprlandSocket, FollowsTheSignatureAndRefusesPaths) {
  auto env = [](std::map<std::string, std::string> values) {
    return [values](const char* name) -> std::optional<std::string> {
      auto it = values.find(name);
      return it == values.end() ? std::nullopt : std::optional(it->second);
    };
  };
  EXPECT_EQ(hyprland_socket_path(env({{"HYPRLAND_INSTANCE_SIGNATURE", "abc_1"}})), "/tmp/hypr/abc_1/.socket.sock");
  EXPECT_FALSE(hyprland_socket_path(env({{"HYPRLAND_INSTANCE_SIGNATURE", "../../etc"}})));
  EXPECT_FALSE(hyprland_socket_path(env({{"HYPRLAND_INSTANCE_SIGNATURE", ""}})));
  EXPECT_FALSE(hyprland_socket_path(env({})));
}

}  // namespace
}  // namespace quillane
