/*
 * Reads GTK's default settings and the GTK_THEME variable, then passes them as plain values to a
 * rule that touches no GTK state.
 */
#include "platform/gtk/desktop_theme.h"

#include <gtk/gtk.h>

#include <string>

#include "platform/text/unicode_text.h"

namespace quillane {

bool is_dark_theme_choice(bool prefer_dark_setting, std::string_view theme_name, std::string_view gtk_theme_env) {
  // "Adwaita:dark" counts only when it comes from GTK_THEME, while "Adwaita-dark" counts from
  // either source.
  return prefer_dark_setting || ends_with_ignoring_ascii_case(theme_name, "-dark") ||
         ends_with_ignoring_ascii_case(gtk_theme_env, "-dark") || ends_with_ignoring_ascii_case(gtk_theme_env, ":dark");
}

bool desktop_prefers_dark_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  if (settings)
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme_name, nullptr);
  const char* env = g_getenv("GTK_THEME");
  bool dark = is_dark_theme_choice(prefer_dark != FALSE, theme_name ? theme_name : "", env ? env : "");
  // g_object_get hands back a copy that must be freed; the g_getenv text is not ours to free.
  g_free(theme_name);
  return dark;
}

}  // namespace quillane
