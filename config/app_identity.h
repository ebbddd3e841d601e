#pragma once

#include <string_view>

namespace quillane::identity {

inline constexpr std::string_view kProductName = "Quillane";
inline constexpr std::string_view kVersion = "1.0.1";
// Per-user data folders are named after the identifier.
inline constexpr std::string_view kApplicationId = "app.quillane.desktop";
inline constexpr std::string_view kPackageName = "quillane-desktop";
inline constexpr std::string_view kPackageDescription = "Quillane Cross-Platform System Clipboard & Universal Sync App";
inline constexpr std::string_view kPackageAuthors = "Quillane";

// The page is served under this origin. The webview keys the page's stored
// data (the whole clip history) by scheme and host, so these two never change.
inline constexpr std::string_view kPageScheme = "quillane";
inline constexpr std::string_view kPageHost = "localhost";
inline constexpr std::string_view kPageOrigin = "quillane://localhost";

}  // namespace quillane::identity
