#pragma once

#include "platform/core/json.h"
#include "platform/env/session_env.h"

namespace quillane {

// The answer of "get_platform_info", keys in their fixed order.
Json platform_info(const EnvReader& env = read_process_env);

}  // namespace quillane
