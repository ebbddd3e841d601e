#pragma once

// What the webview and this process hold in memory beyond what the page
// needs.

namespace quillane {

// Before GTK and the webview start, while this process has one thread. The
// page is drawn without hardware acceleration, so the engine's GPU buffer
// path is never used; left on, the UI process still opens an EGL display at
// start to probe for it, which under Mesa's software renderer keeps a
// rendering thread per core and their memory for the whole run. A value the
// user set in the environment is kept.
void prepare_webview_memory();

// Once the page has loaded: the heap the start-up freed (the page's files
// checked and served, the window built) goes back to the system a little
// later instead of staying with the process.
void release_heap_after_load();

}  // namespace quillane
