#include "platform/fonts/font_families.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "platform/text/unicode_text.h"

namespace quillane {
namespace {

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

const FcChar8* text(const std::string& value) { return reinterpret_cast<const FcChar8*>(value.c_str()); }

// Names the webview resolves without asking fontconfig for that family: the
// generic families and its own "-webkit-" names. The other platforms' system
// font names ("-apple-system", "ui-monospace", "BlinkMacSystemFont") are
// plain family names to it, found only where a font has that name (a system
// test holds the webview to this).
bool is_generic(std::string_view family) {
  static constexpr std::array<std::string_view, 10> generic = {
      "sans", "sans-serif", "serif", "monospace", "fantasy", "cursive", "system-ui", "emoji", "math", "fangsong"};
  for (std::string_view name : generic)
    if (equals_ignoring_ascii_case(family, name)) return true;
  return starts_with_ignoring_ascii_case(family, "-webkit-") || family.empty();
}

// The configuration's substitutions applied to a pattern of one family.
Pattern configured_pattern(const std::string& family, bool scalable) {
  Pattern pattern(FcPatternCreate());
  if (!pattern) return nullptr;
  if (scalable) FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  if (!FcPatternAddString(pattern.get(), FC_FAMILY, text(family))) return nullptr;
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  return pattern;
}

// The families the configuration treats as `family` itself: its list after
// substitution, up to the last name not bound weakly (a weak name is only a
// default to fall back on).
std::vector<std::string> strong_aliases(const std::string& family) {
  std::vector<std::string> names;
  Pattern pattern = configured_pattern(family, false);
  if (!pattern) return names;
  std::size_t strong = 0;
  FcValue value;
  FcValueBinding binding;
  for (int i = 0; FcPatternGetWithBinding(pattern.get(), FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
    if (value.type != FcTypeString) continue;
    names.emplace_back(reinterpret_cast<const char*>(value.u.s));
    if (binding != FcValueBindingWeak) strong = names.size();
  }
  names.resize(strong);
  return names;
}

}  // namespace

bool webview_finds_font_family(const std::string& family) {
  if (is_generic(family)) return true;
  Pattern pattern = configured_pattern(family, true);
  if (!pattern) return true;  // when in doubt, the family stays
  FcChar8* configured = nullptr;
  if (FcPatternGetString(pattern.get(), FC_FAMILY, 0, &configured) != FcResultMatch || !configured) return true;
  std::string wanted(reinterpret_cast<const char*>(configured));
  FcResult result;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) return false;
  std::vector<std::string> aliases;
  bool aliases_read = false;
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    std::string found(reinterpret_cast<const char*>(name));
    if (equals_ignoring_ascii_case(found, wanted)) return true;
    if (!aliases_read) {
      aliases = strong_aliases(wanted);
      aliases_read = true;
    }
    if (std::find(aliases.begin(), aliases.end(), found) != aliases.end()) return true;
  }
  return false;
}

std::vector<std::string> font_families_found(const std::vector<std::string>& families) {
  std::vector<std::string> kept;
  for (const std::string& family : families)
    if (webview_finds_font_family(family)) kept.push_back(family);
  return kept;
}

}  // namespace quillane
