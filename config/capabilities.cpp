/*
 * Decides what the page may ask of the application: which operations a window may call, and which
 * URLs may be opened. Operations are looked up in a fixed table by group and then by name, and
 * whatever is not listed is refused. URLs are judged by their prefix alone.
 */
#include "config/capabilities.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>
#include <string>

#include "platform/text/unicode_text.h"

namespace quillane {
namespace {

// The views own no text; they point at string literals, which live as long as the program. The
// table's length is written out, so a new group needs the count raised as well, or the code does
// not compile.
struct Grant {
  std::string_view group;
  std::vector<std::string_view> operations;
};

// Grouped as the operations are exposed to the page as "<group>.<operation>".
const std::array<Grant, 11> kMainWindowGrants{{
    {"app", {"bundle_type", "identifier", "name", "version", "framework_version", "register_listener",
             "remove_listener", "supports_multiple_windows"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"global_shortcut", {"register", "unregister", "is_registered"}},
    {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"menu", {"new", "get", "items", "text", "set_text", "append", "prepend", "insert", "remove", "remove_at",
              "popup", "create_default", "is_checked", "set_checked", "is_enabled", "set_enabled", "set_icon",
              "set_accelerator", "set_as_app_menu", "set_as_window_menu", "set_as_help_menu",
              "set_as_windows_menu"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
              "is_absolute", "resolve_program_path"}},
    {"resources", {"close"}},
    {"tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_templated",
              "set_icon_with_template", "set_icon_native", "set_menu", "set_tooltip", "set_title", "set_visible",
              "set_temp_dir_path", "set_show_menu_on_left_click", "set_show_menu_on_right_click", "show_menu"}},
    {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
    {"window", {"show", "hide", "set_focus", "start_dragging", "toggle_maximize", "get_all_windows", "title",
                "theme", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
                "current_monitor", "primary_monitor", "available_monitors", "monitor_from_point",
                "cursor_position", "is_visible", "is_focused", "is_decorated", "is_resizable", "is_closable",
                "is_maximizable", "is_minimizable", "is_maximized", "is_minimized", "is_fullscreen", "is_enabled",
                "is_always_on_top", "activity_name", "scene_identifier"}},
}};

}  // namespace

// Names are compared exactly, letter case included. Only the window labelled main has grants, so a
// new window gets nothing until it is handled here.
bool is_operation_granted(std::string_view window_label, std::string_view group, std::string_view operation) {
  if (window_label != "main") return false;
  for (const Grant& grant : kMainWindowGrants) {
    if (grant.group != group) continue;
    // The first entry with the group's name settles the answer, so a group must stay in one entry:
    // operations in a second entry of the same name would never be found.
    return std::find(grant.operations.begin(), grant.operations.end(), operation) != grant.operations.end();
  }
  return false;
}

bool is_openable_url(std::string_view url) {
  // The web prefixes include both slashes, so http:example does not pass; mailto: and tel:
  // addresses have none.
  for (std::string_view prefix : {"mailto:", "tel:", "http://", "https://"})
    if (starts_with_ignoring_ascii_case(url, prefix)) return true;
  return false;
}

}  // namespace quillane
