// A clipboard owner for system tests: takes the clipboard with the given
// types and serves them until it is stopped. Where xclip and wl-copy offer one
// type, this offers several at once, like the programs users copy from.
//
//   clipboard-owner [--hang] [--window-class CLASS] --offer TYPE VALUE|@FILE ...
//
// --hang answers no request: the process stops in the request handler, like
// an owner that has hung. Prints "owned" once it holds the clipboard.

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Offer {
  std::string type;
  std::string bytes;
};

std::vector<Offer> g_offers;
bool g_hang = false;
bool g_owned = false;

void get_cb(GtkClipboard*, GtkSelectionData* data, guint index, gpointer) {
  if (g_hang) {
    for (;;) pause();
  }
  if (index >= g_offers.size()) return;
  const Offer& offer = g_offers[index];
  gtk_selection_data_set(data, gdk_atom_intern(offer.type.c_str(), FALSE), 8,
                         reinterpret_cast<const guchar*>(offer.bytes.data()), static_cast<gint>(offer.bytes.size()));
}

void clear_cb(GtkClipboard*, gpointer) {}

void take_clipboard() {
  // Without offers the program is only a window of the given class.
  if (g_owned || g_offers.empty()) return;
  std::vector<GtkTargetEntry> targets;
  for (std::size_t i = 0; i < g_offers.size(); ++i)
    targets.push_back({const_cast<gchar*>(g_offers[i].type.c_str()), 0, static_cast<guint>(i)});
  if (gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), targets.data(),
                                  static_cast<guint>(targets.size()), get_cb, clear_cb, nullptr)) {
    g_owned = true;
    std::puts("owned");
    std::fflush(stdout);
  }
}

gboolean on_focus_in_cb(GtkWidget*, GdkEvent*, gpointer) {
  take_clipboard();
  return FALSE;
}

gboolean retry_cb(gpointer) {
  take_clipboard();
  return g_owned ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 2;
  std::string window_class = "Clipboard-owner";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--hang") {
      g_hang = true;
      continue;
    }
    if (arg == "--window-class" && i + 1 < argc) {
      window_class = argv[++i];
      continue;
    }
    if (arg != "--offer" || i + 2 >= argc) return 2;
    Offer offer{argv[i + 1], argv[i + 2]};
    i += 2;
    if (!offer.bytes.empty() && offer.bytes[0] == '@') {
      std::ifstream file(offer.bytes.substr(1), std::ios::binary);
      std::stringstream content;
      content << file.rdbuf();
      offer.bytes = content.str();
    }
    g_offers.push_back(offer);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_window_set_wmclass(GTK_WINDOW(window), window_class.c_str(), window_class.c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_window_set_title(GTK_WINDOW(window), "clipboard owner");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in_cb), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  // On X11 the clipboard can be taken at once; on Wayland only with focus.
  g_timeout_add(100, retry_cb, nullptr);
  gtk_main();
  return 0;
}
