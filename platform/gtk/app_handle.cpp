// The running application as commands, handlers and worker threads see it.
// Every call posts owned work to the UI thread, where the liveness flag is
// checked before anything of the application is touched.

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
    return post_to_main_thread([alive = alive_, impl = impl_, name = std::string(event), payload] {
      if (alive->load()) impl->emit_on_ui(name, payload);
    });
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
};

}  // namespace

AppHandlePtr make_gtk_app_handle(Impl* impl) { return std::make_shared<GtkAppHandle>(impl); }

}  // namespace quillane
