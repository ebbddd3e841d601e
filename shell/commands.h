#pragma once

#include "platform/core/app_handle.h"
#include "shell/command_dispatcher.h"
#include "platform/core/desktop_state.h"
#include "shell/capture_journal.h"

namespace quillane {

// Registers every command of the program with the dispatcher.
void register_commands(CommandDispatcher& dispatcher, const DesktopStatePtr& state, const AppHandlePtr& app,
                       const std::shared_ptr<CaptureJournal>& journal);

}  // namespace quillane
