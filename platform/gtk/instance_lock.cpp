// A second guard against a second instance, for sessions without a bus.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/gtk/webview_impl.h"

namespace quillane {

bool hold_instance_lock(const std::string& application_id) {
  std::string path = std::string(g_get_user_runtime_dir()) + "/" + application_id + ".lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;  // no lock can be had: run rather than refuse to start
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  return true;  // the descriptor stays open, and the lock held, until exit
}

}  // namespace quillane
