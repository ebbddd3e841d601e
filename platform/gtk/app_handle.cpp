// The running application as commands, handlers and worker threads see it.
// Every call posts owned work to the UI thread, where the liveness flag is
// checked before anything of the application is touched.

#include <atomic>
#include <memory>

#include "platform/gtk/main_thread.h"
#include "platform/gtk/webview_impl.h"

namespace quillane {
namespace {

class GtkAppHandle : public AppHandle {
 public:
  // The window handle and its label are copied here, so that no other
  // thread reads the application's inside.
  explicit GtkAppHandle(Impl* impl)
      : impl_(impl), alive_(impl->alive), label_(impl->options.window.label), window_(impl->window_handle) {}

  bool emit(std::string_view event, const Json& payload) override {
    if (!alive_->load()) return false;
    on_the_way_->fetch_add(1);
    const bool posted = post_to_main_thread(
        [alive = alive_, impl = impl_, on_the_way = on_the_way_, name = std::string(event), payload] {
          // The last of the events posted so far sends the batch at once,
          // so it costs no further turn of the main loop; those posted
          // together (run in one turn) still go as one batch.
          const bool last = on_the_way->fetch_sub(1) == 1;
          if (alive->load()) impl->emit_on_ui(name, payload, last);
        });
    if (!posted) on_the_way_->fetch_sub(1);
    return posted;
  }
  std::shared_ptr<Window> get_window(std::string_view label) override {
    if (!alive_->load() || label != label_) return nullptr;
    return window_;
  }
  void exit(int status) override {
    post_to_main_thread([alive = alive_, impl = impl_, status] {
      if (!alive->load()) return;
      impl->exit_status = status;
      g_application_quit(G_APPLICATION(impl->application));
    });
  }
  void dispatch(std::function<void()> task) override {
    post_to_main_thread([alive = alive_, task = std::move(task)] {
      if (alive->load()) task();
    });
  }

 private:
  Impl* const impl_;
  const Alive alive_;
  const std::string label_;
  const std::shared_ptr<Window> window_;
  // Events posted to the UI thread and not yet taken there.
  const std::shared_ptr<std::atomic<int>> on_the_way_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace

AppHandlePtr make_gtk_app_handle(Impl* impl) { return std::make_shared<GtkAppHandle>(impl); }

}  // namespace quillane
