#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the webview and this process hold in memory beyond what the page
// needs.

namespace quillane {

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The variables to set, name and value, given the environment as it is. The
// page is drawn without hardware acceleration into shared-memory buffers, so
// this process draws nothing with OpenGL: the engine's GPU buffer path is
// off and GTK is told not to set up GL. The webview's processes load
// `lookup_first` (file names, space-separated) ahead of their other
// libraries: they are libraries the webview loads anyway, the ones the
// loader looks most symbols up in, and named first they are found first
// among some 170 (see kWebviewLookupFirst). After them comes `egl_vendor`
// (a full path, or empty where there is none): the EGL vendor with a display
// and no GL, which the web process then takes as its only one instead of
// Mesa's driver. It goes only where nothing draws with GL (draws_without_gl)
// and the user chose no EGL vendors and no preload of their own. A value the
// user set is kept.
std::vector<std::pair<std::string, std::string>> webview_environment(const EnvironmentLookup& lookup,
                                                                     const std::string& lookup_first,
                                                                     const std::string& egl_vendor = {});

// The EGL vendor with no GL for the program in `program_folder`: beside it
// in a build, or in the program's own library folder of an install (the
// relative path `installed_from_program`), each with its description beside
// it. Empty where neither is complete.
std::string egl_vendor_for(const std::string& program_folder, const std::string& installed_from_program);

// The libraries this build names first in its own link, for the webview's
// processes; empty where the build named none.
extern const char* const kWebviewLookupFirst;

// Whether this process draws nothing with OpenGL, given the environment once
// those variables are set: the GPU buffer path is off and GTK sets up no GL.
// Then it goes without a GL driver altogether, and so does the web process
// where the vendor with no GL is there. A user who turned either back on
// keeps it.
bool draws_without_gl(const EnvironmentLookup& lookup);

// Sets them, once, before GTK and the webview start, and keeps the GL driver
// out of this process where it draws without GL, while this process has one
// thread: setting a variable while another thread reads the environment
// (fontconfig does, for one) can crash that thread. A program that starts
// threads before it creates the webview calls this first; the webview's
// creation calls it too, which does nothing the second time.
void prepare_webview_memory();

// Around the start of the webview's processes (its construction and the
// page's load): they get the libraries named first and the EGL vendor, every
// other program this process starts (a clipboard tool, a link's browser,
// GLib's bus launcher) loads only its own, and so does a web process started
// later to replace one that ended: it takes the usual GL driver, also where
// the vendor could not give it a display. The variable holds an empty value
// outside that span, never removed or added there: removing or adding may
// move the environment's entries under a reader on another thread (the font
// lookup), replacing a value swaps one pointer.
void webview_processes_starting();
void webview_processes_started();

// The variables prepare_webview_memory set, which are meant for this process
// and its web processes only: programs started for the user (a link's
// browser) go without them.
const std::vector<std::string>& webview_only_variables();

// Once the page has loaded: the heap the start-up freed (the page's files
// checked and served, the window built) goes back to the system a little
// later instead of staying with the process.
void release_heap_after_load();

}  // namespace quillane
