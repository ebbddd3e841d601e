#pragma once

// Whether the desktop asks applications for their dark look, decided as the
// webview decides its "(prefers-color-scheme: dark)": the GTK settings ask
// for the dark variant, or the GTK theme in use is a dark one (its name, in
// the settings or in GTK_THEME, ends in "-dark", or GTK_THEME names the
// ":dark" variant). The window's first frames are painted to match, before
// the page can say which theme it resolved.
//
// Thread safety: desktop_prefers_dark_theme on the UI thread once GTK is
// initialised; is_dark_theme_choice anywhere.

#include <string_view>

namespace quillane {

bool is_dark_theme_choice(bool prefer_dark_setting, std::string_view theme_name, std::string_view gtk_theme_env);

bool desktop_prefers_dark_theme();

}  // namespace quillane
