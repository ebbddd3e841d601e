#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <system_error>
#include <thread>

namespace quillane {

// Starts a detached worker thread. A thread the system refuses to create is a
// fatal start-up fault: the process stops with "failed to spawn thread".
inline void spawn_detached(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::fflush(stderr);
    std::_Exit(101);
  }
}

}  // namespace quillane
