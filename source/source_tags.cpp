#include "source/source_tags.h"

#include <unistd.h>

#include <array>

#include "config/build_settings.h"
#include "platform/text/unicode_text.h"

namespace quillane {
namespace {

enum class Match { Contains, Equals };

struct AppRule {
  Match match;
  std::string_view needle;
  std::string_view display_name;  // empty: the window gives no tag
};

// Tested in order on the lower-cased class; the first match decides.
constexpr AppRule kAppRules[] = {
    {Match::Contains, "quillane", ""},
    {Match::Contains, "gnome-terminal", "Terminal"},
    {Match::Contains, "org.gnome.terminal", "Terminal"},
    {Match::Contains, "ptyxis", "Terminal"},
    {Match::Contains, "kitty", "Terminal"},
    {Match::Contains, "alacritty", "Terminal"},
    {Match::Contains, "wezterm", "Terminal"},
    {Match::Contains, "tilix", "Terminal"},
    {Match::Contains, "konsole", "Terminal"},
    {Match::Contains, "xfce4-terminal", "Terminal"},
    {Match::Contains, "terminator", "Terminal"},
    {Match::Contains, "iterm", "Terminal"},
    {Match::Contains, "windowsterminal", "Terminal"},
    {Match::Equals, "warp", "Terminal"},
    {Match::Equals, "ghostty", "Terminal"},
    {Match::Equals, "terminal", "Terminal"},
    {Match::Equals, "code", "VS Code"},
    {Match::Equals, "code-oss", "VS Code"},
    {Match::Contains, "visual studio code", "VS Code"},
    {Match::Contains, "vscode", "VS Code"},
    {Match::Contains, "cursor", "Cursor"},
    {Match::Contains, "antigravity", "Antigravity"},
    {Match::Contains, "google-chrome", "Google Chrome"},
    {Match::Equals, "chrome", "Google Chrome"},
    {Match::Contains, "chromium", "Chromium"},
    {Match::Contains, "brave", "Brave"},
    {Match::Contains, "firefox", "Firefox"},
    {Match::Contains, "slack", "Slack"},
    {Match::Contains, "discord", "Discord"},
    {Match::Contains, "figma", "Figma"},
    {Match::Contains, "postman", "Postman"},
    {Match::Contains, "obsidian", "Obsidian"},
    {Match::Contains, "notion", "Notion"},
    {Match::Contains, "sublime", "Sublime Text"},
    {Match::Contains, "jetbrains", "JetBrains IDE"},
    {Match::Contains, "intellij", "JetBrains IDE"},
    {Match::Contains, "webstorm", "JetBrains IDE"},
    {Match::Contains, "libreoffice", "LibreOffice"},
    {Match::Contains, "nautilus", "Files"},
    {Match::Equals, "linux", ""},
    {Match::Equals, "macos", ""},
    {Match::Equals, "windows", ""},
};

// The display name made from the class itself: the part after the last ".",
// trimmed, with "-" and "_" as spaces and the first character upper-cased.
std::optional<std::string> derived_name(std::string_view trimmed) {
  const auto dot = trimmed.rfind('.');
  std::string_view part = dot == std::string_view::npos ? trimmed : trimmed.substr(dot + 1);
  std::string name(trim_unicode_white_space(part));
  for (char& c : name)
    if (c == '-' || c == '_') c = ' ';
  if (name.empty()) return std::nullopt;
  return upper_first_character(name);
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// The host of the product's web origin: between "://" and the next "/", ":"
// (a port) or the end, without any user part.
std::string product_host() {
  std::string_view origin = settings::kProductServerOrigin;
  if (const auto scheme = origin.find("://"); scheme != std::string_view::npos) origin.remove_prefix(scheme + 3);
  origin = origin.substr(0, origin.find_first_of("/?#"));
  if (const auto at = origin.rfind('@'); at != std::string_view::npos) origin.remove_prefix(at + 1);
  origin = origin.substr(0, origin.find(':'));
  return unicode_lower(origin);
}

}  // namespace

std::optional<std::string> normalize_app_source(std::string_view window_class_or_app_id) {
  const std::string_view trimmed = trim_unicode_white_space(window_class_or_app_id);
  if (trimmed.empty()) return std::nullopt;
  const std::string key = unicode_lower(trimmed);
  for (const AppRule& rule : kAppRules) {
    const bool matched = rule.match == Match::Contains ? contains(key, rule.needle) : key == rule.needle;
    if (!matched) continue;
    if (rule.display_name.empty()) return std::nullopt;
    return std::string(kAppSourcePrefix) + std::string(rule.display_name);
  }
  const auto name = derived_name(trimmed);
  if (!name) return std::nullopt;
  return std::string(kAppSourcePrefix) + *name;
}

std::optional<std::string> detect_active_app_source(ActiveWindowProbe& probe) {
  const auto window_class = probe.active_window_class();
  if (!window_class) return std::nullopt;
  return normalize_app_source(utf8_lossy(*window_class));
}

std::string resolve_source_tag(ActiveWindowProbe& probe, LockedCell<std::optional<std::string>>& last_source) {
  if (auto tag = detect_active_app_source(probe)) {
    try {
      last_source.store(*tag);
    } catch (...) {
      // The store is skipped; the fresh tag is still the answer.
    }
    return *tag;
  }
  const auto stored = last_source.load();
  if (!stored || !*stored) return std::string(kDesktopSourceTag);
  return **stored;
}

bool is_quillane_dashboard_window(std::string_view window_class, std::string_view title) {
  static constexpr std::array<std::string_view, 10> kBrowserWords = {
      "chrome", "chromium", "firefox", "brave", "edge", "vivaldi", "opera", "safari", "arc", "zen"};
  const std::string klass = unicode_lower(utf8_lossy(window_class));
  const std::string lower_title = unicode_lower(utf8_lossy(title));
  if (contains(klass, "quillane")) return true;
  bool browser = false;
  for (std::string_view word : kBrowserWords) browser = browser || contains(klass, word);
  if (!browser) return false;
  static const std::string host = product_host();
  return contains(lower_title, "quillane dashboard") || lower_title.starts_with("quillane \xE2\x80\x94") ||
         lower_title.starts_with("quillane -") || contains(lower_title, "localhost:3000/dashboard") ||
         (!host.empty() && contains(lower_title, host + "/dashboard"));
}

bool is_active_window_own(ActiveWindowProbe& probe) {
  const auto pid = probe.active_window_pid();
  return pid && *pid == static_cast<std::uint64_t>(getpid());
}

bool is_active_window_quillane_dashboard(ActiveWindowProbe& probe) {
  // Both questions are always asked, class first.
  const auto window_class = probe.active_window_class();
  const auto title = probe.active_window_title();
  if (!window_class || !title) return false;
  if (!is_quillane_dashboard_window(*window_class, *title)) return false;
  return !is_active_window_own(probe);
}

}  // namespace quillane
