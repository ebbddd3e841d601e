/*
 * Assembles the policy string one directive at a time, filling in hosts from the build settings.
 */
#include "config/content_security_policy.h"

#include "config/build_settings.h"

namespace quillane {

std::string content_security_policy() {
  const std::string server = settings::kProductServerOrigin;
  const std::string auth = settings::kAuthHost;
  const std::string realtime = settings::kRealtimeDomain;
  std::string policy;
  policy += "default-src 'self'; ";
  policy += "script-src 'self'; ";
  policy += "style-src 'self' 'unsafe-inline'; ";
  policy += "img-src 'self' data: blob: https: http://localhost:3000; ";
  policy += "font-src 'self' data:; ";
  // The sign-in host is given its schemes here, while the server origin is used as is. The extra
  // sources follow without a space, so a non-empty value must begin with one.
  policy += "connect-src 'self' " + server + " https://" + auth + " wss://" + auth + " https://*." + realtime +
            " wss://*." + realtime + " http://localhost:3000 http://127.0.0.1:3000 ipc: http://ipc.localhost" + settings::kExtraConnectSources + "; ";
  policy += "frame-src 'none'; ";
  policy += "object-src 'none'";
  return policy;
}

}  // namespace quillane
