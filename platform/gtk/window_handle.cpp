// The main window as the shell sees it: operations and questions that any
// thread may call, each carried out on the UI thread.

#include <gdk/gdkx.h>

#include "platform/gtk/main_thread.h"
#include "platform/gtk/webview_impl.h"

namespace quillane {
namespace {

// How long a caller on another thread waits for the UI thread to carry out a
// window operation.
constexpr std::chrono::milliseconds kWindowCallLimit{2000};

// Whether the window holds the keyboard focus. On X11 the server is asked
// directly: GTK's own idea lags while the UI thread is busy and turns false
// during any keyboard grab (a global shortcut's press included).
bool has_input_focus(GtkWidget* widget) {
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) {
    if (!gtk_widget_get_visible(widget)) return false;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gdk_window));
    ::Window ours = GDK_WINDOW_XID(gdk_window);
    ::Window focus = 0;
    int revert = 0;
    gdk_x11_display_error_trap_push(gdk_window_get_display(gdk_window));
    XGetInputFocus(display, &focus, &revert);
    // The focus may sit on a child of the toplevel.
    for (int depth = 0; focus != 0 && focus != PointerRoot && depth < 16; ++depth) {
      if (focus == ours) break;
      ::Window root = 0, parent = 0, *children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(display, focus, &root, &parent, &children, &count)) {
        focus = 0;
        break;
      }
      if (children) XFree(children);
      focus = parent == root ? 0 : parent;
    }
    bool failed = gdk_x11_display_error_trap_pop(gdk_window_get_display(gdk_window)) != 0;
    if (!failed) return focus == ours;
  }
  return gtk_window_is_active(GTK_WINDOW(widget)) != FALSE;
}

// What a window question works on, owned by the question: the liveness flag
// and the application's inside, which is only touched on the UI thread while
// the flag holds.
struct WindowTarget {
  Alive alive;
  Impl* impl;

  GtkWidget* widget() const { return alive->load() && impl->window ? impl->window : nullptr; }
};

class GtkWindowHandle : public Window {
 public:
  GtkWindowHandle(Impl* impl, std::string label) : target_{impl->alive, impl}, label_(std::move(label)) {}
  std::string label() const override { return label_; }

  bool show() override {
    return ask([](WindowTarget& t) {
      GtkWidget* w = t.widget();
      if (w) gtk_widget_show(w);
      return w != nullptr;
    });
  }
  bool hide() override {
    return ask([](WindowTarget& t) {
      GtkWidget* w = t.widget();
      if (w) gtk_widget_hide(w);
      return w != nullptr;
    });
  }
  bool unminimize() override {
    return ask([](WindowTarget& t) {
      GtkWidget* w = t.widget();
      if (w) gtk_window_deiconify(GTK_WINDOW(w));
      return w != nullptr;
    });
  }
  bool set_focus() override {
    return ask([](WindowTarget& t) {
      GtkWidget* w = t.widget();
      if (!w) return false;
      guint32 timestamp = GDK_CURRENT_TIME;
      // A window started hidden has never been realized; without its X
      // window there is no server time to ask, and a present carrying none
      // maps the window without the focus.
      gtk_widget_realize(w);
      GdkWindow* gdk_window = gtk_widget_get_window(w);
      // A present with the X server's current time is honoured by window
      // managers that refuse focus requests carrying no timestamp.
      if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) timestamp = gdk_x11_get_server_time(gdk_window);
      gtk_window_present_with_time(GTK_WINDOW(w), timestamp);
      return true;
    });
  }
  std::optional<bool> is_visible() override {
    return question([](WindowTarget& t) -> std::optional<bool> {
      GtkWidget* w = t.widget();
      if (!w) return std::nullopt;
      return gtk_widget_get_visible(w) != FALSE;
    });
  }
  std::optional<bool> is_focused() override {
    return question([](WindowTarget& t) -> std::optional<bool> {
      GtkWidget* w = t.widget();
      if (!w) return std::nullopt;
      return has_input_focus(w);
    });
  }

 private:
  bool ask(bool (*operation)(WindowTarget&)) {
    return ask_main_thread(operation, target_, kWindowCallLimit).value_or(false);
  }
  std::optional<bool> question(std::optional<bool> (*query)(WindowTarget&)) {
    return ask_main_thread(query, target_, kWindowCallLimit).value_or(std::nullopt);
  }

  const WindowTarget target_;
  const std::string label_;
};

}  // namespace

std::shared_ptr<Window> make_gtk_window_handle(Impl* impl, std::string label) {
  return std::make_shared<GtkWindowHandle>(impl, std::move(label));
}

}  // namespace quillane
