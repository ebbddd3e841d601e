#pragma once

#include <string_view>

namespace quillane {

// The one capability: which framework operations the page of the window
// "main" may call. Everything not listed is denied. The program's own
// commands are not governed by it.
bool is_operation_granted(std::string_view window_label, std::string_view group, std::string_view operation);

// The opener opens only URLs matching "mailto:*", "tel:*", "http://*" or
// "https://*" (scheme compared without regard to case).
bool is_openable_url(std::string_view url);

}  // namespace quillane
