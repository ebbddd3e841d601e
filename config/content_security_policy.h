#pragma once

#include <string>

namespace quillane {

// The policy sent with every page document: only our own scripts run, and
// the page connects only to our own origin, the product's server and sign-in
// host, the realtime service, and the local development server.
std::string content_security_policy();

}  // namespace quillane
