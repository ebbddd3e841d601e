#include "platform/clipboard/gtk_clipboard.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/gtk/main_thread.h"
#include "platform/image/image_codec.h"
#include "platform/text/unicode_text.h"

namespace quillane {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How much longer than the read's own limit a waiter on another thread waits
// for the main loop to report the outcome (the loop may be busy).
constexpr milliseconds kMainLoopGrace{1000};
// Opening and setting: work on the main loop that does not wait for others.
constexpr milliseconds kMainLoopTaskLimit{3000};

constexpr const char* kTargetsType = "TARGETS";

// Owner changes are counted process-wide, on the main loop, from the first
// handle opened on.
// One value holds both the count (the upper bits) and whether the owner that
// took the clipboard last is this process (the lowest bit), so a reader gets
// the two from the same moment.
std::atomic<std::uint64_t> g_owner_state{0};
std::atomic<bool> g_owner_changes_reported{false};
bool g_owner_change_connected = false;  // main loop only

// Main loop only: whether the clipboard's owner is a window of this process
// (our own writes, and what the webview copies).
bool owned_by_this_process() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return false;
  GdkWindow* owner = gdk_selection_owner_get_for_display(display, GDK_SELECTION_CLIPBOARD);
  return owner && gdk_window_get_window_type(owner) != GDK_WINDOW_FOREIGN;
}

// Wakes the threads waiting for the next owner change.
std::mutex g_owner_wait_mutex;
std::condition_variable g_owner_wait_cv;

void on_owner_change_cb(GtkClipboard*, GdkEvent*, gpointer) {
  const std::uint64_t own = owned_by_this_process() ? 1 : 0;
  std::uint64_t current = g_owner_state.load();
  while (!g_owner_state.compare_exchange_weak(current, ((current >> 1) + 1) << 1 | own)) {
  }
  { std::lock_guard<std::mutex> guard(g_owner_wait_mutex); }
  g_owner_wait_cv.notify_all();
}

bool on_ui_thread() { return g_main_context_is_owner(g_main_context_default()); }

// One read of one type: filled in on the main loop, waited for by the caller.
struct Transfer {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  ReadOutcome outcome = ReadOutcome::Failed;
  std::string data;       // the bytes, or for TARGETS the type names one per line
  std::string data_type;  // the type the owner gave the data
  std::string error;
  // The owner-change count when the request was sent, as the main loop knew
  // it then (every owner change the server reported before was counted).
  std::optional<std::uint64_t> sent_under;
  // Not sent: the owner changed since the type was chosen.
  bool stale = false;
  // Main loop only: a read that follows from this one's outcome, started on
  // the main loop as soon as the outcome is in. Set before the transfer is
  // handed to the main loop.
  std::function<void(Transfer&)> then;

  void finish(ReadOutcome o, std::string bytes, std::string type, std::string why) {
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (done) return;
      done = true;
      outcome = o;
      data = std::move(bytes);
      data_type = std::move(type);
      error = std::move(why);
    }
    cv.notify_all();
    if (then) {
      auto next = std::move(then);
      then = nullptr;
      next(*this);
    }
  }
  bool is_done() {
    std::lock_guard<std::mutex> guard(mutex);
    return done;
  }
};

// The main-loop side of a transfer: the hidden window that receives the data
// and the timer that abandons the read.
struct TransferWindow {
  GtkWidget* widget = nullptr;
  guint timeout_id = 0;
  gulong handler_id = 0;
  bool ended = false;
  bool answered = false;  // the owner's answer arrived, so GTK holds no retrieval for the window
  bool starting = false;  // start_transfer still uses the record (an owner in this process answers at once)
  std::size_t max_bytes = 0;
  std::shared_ptr<Transfer> transfer;
};

// Main loop only: the hidden windows of the last answered transfers, kept
// for the next ones. Creating a window is an X round trip and most of the
// cost of a short read; two windows serve the reads one after another, also
// a read started while the answer of the one before is being reported (the
// type list and then the text), which must not use the window that is
// reporting.
constexpr std::size_t kSpareTransferWidgets = 2;
std::vector<GtkWidget*> g_spare_transfer_widgets;

GtkWidget* take_transfer_widget() {
  if (g_spare_transfer_widgets.empty()) return gtk_invisible_new();
  GtkWidget* widget = g_spare_transfer_widgets.front();
  g_spare_transfer_widgets.erase(g_spare_transfer_widgets.begin());
  return widget;
}

gboolean release_transfer_window_cb(gpointer data) {
  auto* window = static_cast<TransferWindow*>(data);
  // Destroying the window also drops GTK's record of a retrieval still
  // waiting for the owner.
  if (window->widget) gtk_widget_destroy(window->widget);
  delete window;
  return G_SOURCE_REMOVE;
}

void end_transfer(TransferWindow* window) {
  if (window->ended) return;
  window->ended = true;
  if (window->timeout_id != 0) g_source_remove(window->timeout_id);
  window->timeout_id = 0;
  g_signal_handler_disconnect(window->widget, window->handler_id);
  // An answered window is kept for the next read at once: that read is
  // started by a task posted from the reading thread, which the main loop
  // runs before any idle callback, so a window put back later would never be
  // there for it. GTK is done with the retrieval before it reports the
  // answer, and the next read starts only after this report has returned.
  if (window->answered && g_spare_transfer_widgets.size() < kSpareTransferWidgets) {
    g_spare_transfer_widgets.push_back(window->widget);
    window->widget = nullptr;
  }
  // A kept window leaves nothing to release but the record, which its last
  // user (the answer's handler) is done with: freed now, with no idle turn
  // of the main loop for it. The rest later, outside any GTK emission on
  // the window.
  if (!window->widget && !window->starting) {
    delete window;
    return;
  }
  g_idle_add(release_transfer_window_cb, window);
}

std::string atom_text(GdkAtom atom) {
  if (atom == GDK_NONE) return {};
  gchar* name = gdk_atom_name(atom);
  std::string out = name ? name : "";
  g_free(name);
  return out;
}

void on_selection_received_cb(GtkWidget*, GtkSelectionData* data, guint, gpointer user_data) {
  auto* window = static_cast<TransferWindow*>(user_data);
  window->answered = true;
  try {
    if (window->ended) return;
    gint length = gtk_selection_data_get_length(data);
    if (length < 0) {
      window->transfer->finish(ReadOutcome::Absent, {}, {}, "the clipboard does not offer this type");
    } else if (static_cast<std::size_t>(length) > window->max_bytes) {
      window->transfer->finish(ReadOutcome::Failed, {}, {}, "the clipboard data is too large");
    } else if (atom_text(gtk_selection_data_get_target(data)) == kTargetsType) {
      GdkAtom* atoms = nullptr;
      gint count = 0;
      if (!gtk_selection_data_get_targets(data, &atoms, &count)) {
        window->transfer->finish(ReadOutcome::Failed, {}, {}, "the clipboard owner sent a malformed type list");
      } else {
        std::string names;
        for (gint i = 0; i < count; ++i) {
          std::string name = atom_text(atoms[i]);
          if (name.empty() || name.find('\n') != std::string::npos) continue;
          names += name;
          names += '\n';
        }
        g_free(atoms);
        window->transfer->finish(ReadOutcome::Ok, std::move(names), kTargetsType, {});
      }
    } else {
      const guchar* bytes = gtk_selection_data_get_data(data);
      std::string copy(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
      window->transfer->finish(ReadOutcome::Ok, std::move(copy), atom_text(gtk_selection_data_get_data_type(data)),
                               {});
    }
  } catch (...) {
    window->transfer->finish(ReadOutcome::Failed, {}, {}, "out of memory");
  }
  end_transfer(window);
}

gboolean on_transfer_timeout_cb(gpointer user_data) {
  auto* window = static_cast<TransferWindow*>(user_data);
  window->timeout_id = 0;
  window->transfer->finish(ReadOutcome::Failed, {}, {}, "the clipboard owner did not answer in time");
  end_transfer(window);
  return G_SOURCE_REMOVE;
}

// Main loop only. With `chosen_under`, the request is sent only while the
// owner-change count is still that one: the type was chosen from what that
// owner offered.
void start_transfer(const std::shared_ptr<Transfer>& transfer, const std::string& type, milliseconds limit,
                    std::size_t max_bytes, std::optional<std::uint64_t> chosen_under) {
  if (!gdk_display_get_default()) {
    transfer->finish(ReadOutcome::Failed, {}, {}, "no display");
    return;
  }
  const std::optional<std::uint64_t> count = gtk_clipboard_owner_changes();
  if (chosen_under && count != chosen_under) {
    {
      std::lock_guard<std::mutex> guard(transfer->mutex);
      transfer->stale = true;
    }
    transfer->finish(ReadOutcome::Failed, {}, {}, "the clipboard changed hands");
    return;
  }
  {
    std::lock_guard<std::mutex> guard(transfer->mutex);
    transfer->sent_under = count;
  }
  auto* window = new TransferWindow;
  window->widget = take_transfer_widget();
  window->max_bytes = max_bytes;
  window->transfer = transfer;
  window->handler_id =
      g_signal_connect(window->widget, "selection-received", G_CALLBACK(on_selection_received_cb), window);
  window->timeout_id = g_timeout_add(static_cast<guint>(limit.count()), on_transfer_timeout_cb, window);
  // The owner may be this process, in which case the data arrives before the
  // call returns.
  window->starting = true;
  gboolean sent = gtk_selection_convert(window->widget, GDK_SELECTION_CLIPBOARD, gdk_atom_intern(type.c_str(), FALSE),
                                        GDK_CURRENT_TIME);
  window->starting = false;
  if (!sent && !window->ended) {
    transfer->finish(ReadOutcome::Failed, {}, {}, "the clipboard request could not be sent");
    end_transfer(window);
  }
}

// A small completion flag for tasks handed to the main loop.
struct Completion {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  void finish() {
    {
      std::lock_guard<std::mutex> guard(mutex);
      done = true;
    }
    cv.notify_all();
  }
  bool wait(milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, limit, [&] { return done; });
  }
};

// The type names of a TARGETS answer (one per line).
std::vector<std::string> type_names(const std::string& lines) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < lines.size()) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    if (end > start) names.push_back(lines.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

enum class TextEncoding { Utf8, Latin1 };

struct TextType {
  std::string name;
  TextEncoding encoding;
};

// The text types we read, best first.
std::optional<TextType> best_text_type(const std::vector<std::string>& offered) {
  auto find = [&](std::string_view wanted) -> const std::string* {
    for (const auto& type : offered)
      if (equals_ignoring_ascii_case(type, wanted)) return &type;
    return nullptr;
  };
  if (find("UTF8_STRING")) return TextType{"UTF8_STRING", TextEncoding::Utf8};
  if (auto* t = find("text/plain;charset=utf-8")) return TextType{*t, TextEncoding::Utf8};
  if (find("STRING")) return TextType{"STRING", TextEncoding::Latin1};
  if (find("text/plain")) return TextType{"text/plain", TextEncoding::Utf8};
  return std::nullopt;
}

bool is_text_data_type(std::string_view type) {
  return type == "UTF8_STRING" || type == "STRING" || type == "TEXT" || type == "COMPOUND_TEXT" ||
         type.starts_with("text/plain");
}

// The image types we decode, best first. Formats that run code-like content
// (SVG) are not read.
const char* const kImageTypes[] = {"image/png", "image/bmp", "image/x-bmp", "image/jpeg", "image/gif",
                                   "image/tiff", "image/webp", "image/x-icon", "image/vnd.microsoft.icon"};

std::optional<std::string> best_image_type(const std::vector<std::string>& offered) {
  for (const char* wanted : kImageTypes)
    for (const auto& type : offered)
      if (equals_ignoring_ascii_case(type, wanted)) return type;
  return std::nullopt;
}

// A text offered with further types, served from the main loop while this
// program owns the clipboard.
struct OfferedText {
  std::string text;
  std::vector<ExtraClipboardType> extra;
};

constexpr guint kTextTargetInfo = 0;

void serve_offered_text_cb(GtkClipboard*, GtkSelectionData* data, guint info, gpointer user_data) {
  const auto* offered = static_cast<const OfferedText*>(user_data);
  if (info == kTextTargetInfo) {
    gtk_selection_data_set_text(data, offered->text.data(), static_cast<gint>(offered->text.size()));
    return;
  }
  std::size_t index = info - kTextTargetInfo - 1;
  if (index >= offered->extra.size()) return;
  const ExtraClipboardType& extra = offered->extra[index];
  gtk_selection_data_set(data, gdk_atom_intern(extra.type.c_str(), FALSE), 8,
                         reinterpret_cast<const guchar*>(extra.bytes.data()), static_cast<gint>(extra.bytes.size()));
}

void release_offered_text_cb(GtkClipboard*, gpointer user_data) { delete static_cast<OfferedText*>(user_data); }

class GtkClipboardHandle : public Clipboard {
 public:
  GtkClipboardHandle(MainLoopDispatch dispatch, GtkClipboardOptions options)
      : dispatch_(dispatch ? std::move(dispatch) : MainLoopDispatch(post_to_main_thread)),
        options_(options) {}

  ClipboardRead<std::vector<std::string>> offered_types() override {
    auto listed = list_types();
    return {listed.outcome, std::move(listed.types), std::move(listed.error)};
  }

  ClipboardRead<std::string> read_type(std::string_view type) override { return transfer(std::string(type)); }

  ClipboardRead<std::string> read_text() override {
    std::optional<TextType> type;
    TransferResult read;
    for (int attempt = 1;; ++attempt) {
      TypeList types;
      std::optional<TransferResult> listed_read;
      if (attempt == 1 && !current_list()) {
        ListedText both = list_then_text();
        types = std::move(both.types);
        listed_read = std::move(both.read);
      } else {
        types = list_types();
      }
      if (types.outcome == ReadOutcome::Ok) {
        type = best_text_type(types.types);
        if (!type) return ClipboardRead<std::string>::absent("the clipboard holds no text");
      } else if (types.outcome == ReadOutcome::Failed) {
        return {ReadOutcome::Failed, {}, types.error};
      } else {
        // An owner that lists no types may still give text.
        type = TextType{"UTF8_STRING", TextEncoding::Utf8};
      }
      // The list's own read chose the same type the same way.
      read = listed_read ? std::move(*listed_read)
                         : transfer(type->name, attempt < kMaxChoiceAttempts ? types.listed_under : std::nullopt);
      if (!read.stale) break;
    }
    if (!read.ok()) return read;
    // Some owners answer every request with their one kind of data; only data
    // that comes back typed as text is text.
    if (!is_text_data_type(read.data_type)) return ClipboardRead<std::string>::absent("the clipboard holds no text");
    std::string bytes = std::move(read.value);
    while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
    if (read.data_type == "STRING" || (type->encoding == TextEncoding::Latin1 && read.data_type == type->name))
      return ClipboardRead<std::string>::success(latin1_to_utf8(bytes));
    return ClipboardRead<std::string>::success(utf8_lossy(bytes));
  }

  ClipboardRead<ClipboardImage> read_image() override {
    TransferResult read;
    for (int attempt = 1;; ++attempt) {
      auto types = list_types();
      if (types.outcome != ReadOutcome::Ok) return {types.outcome, {}, types.error};
      auto type = best_image_type(types.types);
      if (!type) return ClipboardRead<ClipboardImage>::absent("the clipboard holds no image");
      read = transfer(*type, attempt < kMaxChoiceAttempts ? types.listed_under : std::nullopt);
      if (!read.stale) break;
    }
    if (!read.ok()) return {read.outcome, {}, read.error};
    auto decoded = decode_image(read.value);
    if (!decoded) return ClipboardRead<ClipboardImage>::failed("the clipboard image could not be decoded");
    return ClipboardRead<ClipboardImage>::success(
        ClipboardImage{decoded->width, decoded->height, std::move(decoded->rgba)});
  }

  bool set_text(std::string_view text, std::string* error) override {
    auto owned = std::make_shared<std::string>(text);
    return on_main_loop([owned](std::string& why) {
      if (!gdk_display_get_default()) {
        why = "no display";
        return false;
      }
      gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), owned->data(),
                             static_cast<gint>(owned->size()));
      return true;
    }, error);
  }

  bool set_text_with_types(std::string_view text, const std::vector<ExtraClipboardType>& extra_types,
                           std::string* error) override {
    auto owned = std::make_shared<OfferedText>(OfferedText{std::string(text), extra_types});
    return on_main_loop([owned](std::string& why) {
      if (!gdk_display_get_default()) {
        why = "no display";
        return false;
      }
      GtkTargetList* list = gtk_target_list_new(nullptr, 0);
      gtk_target_list_add_text_targets(list, kTextTargetInfo);
      for (std::size_t i = 0; i < owned->extra.size(); ++i)
        gtk_target_list_add(list, gdk_atom_intern(owned->extra[i].type.c_str(), FALSE), 0,
                            static_cast<guint>(kTextTargetInfo + 1 + i));
      gint count = 0;
      GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
      gtk_target_list_unref(list);
      // GTK owns the copy from here on and frees it when the clipboard changes hands.
      auto* offered = new OfferedText(*owned);
      gboolean taken = gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), targets,
                                                   static_cast<guint>(count), serve_offered_text_cb,
                                                   release_offered_text_cb, offered);
      gtk_target_table_free(targets, count);
      if (!taken) {
        delete offered;
        why = "the clipboard could not be taken";
        return false;
      }
      return true;
    }, error);
  }

  bool set_image(const ClipboardImage& image, std::string* error) override {
    std::uint64_t stride = std::uint64_t{image.width} * 4;
    if (image.width == 0 || image.height == 0 || image.width > G_MAXINT / 4 || image.height > G_MAXINT ||
        stride * image.height != image.rgba.size()) {
      if (error) *error = "the image size does not match its pixels";
      return false;
    }
    auto owned = std::make_shared<ClipboardImage>(image);
    return on_main_loop([owned](std::string& why) {
      if (!gdk_display_get_default()) {
        why = "no display";
        return false;
      }
      GBytes* bytes = g_bytes_new(owned->rgba.data(), owned->rgba.size());
      GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                    static_cast<int>(owned->width), static_cast<int>(owned->height),
                                                    static_cast<int>(owned->width) * 4);
      g_bytes_unref(bytes);
      if (!pixbuf) {
        why = "the image could not be prepared";
        return false;
      }
      gtk_clipboard_set_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), pixbuf);
      g_object_unref(pixbuf);
      return true;
    }, error);
  }

  std::optional<std::uint64_t> owner_changes() override { return gtk_clipboard_owner_changes(); }

  std::optional<bool> owned_by_this_program() override {
    if (!g_owner_changes_reported.load()) return std::nullopt;
    return (g_owner_state.load() & 1) != 0;
  }

  // Connects the owner-change count; run once on the main loop when opening.
  static bool attach(std::string& why) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) {
      why = "no display";
      return false;
    }
    if (!g_owner_change_connected) {
      g_owner_change_connected = true;
      g_signal_connect(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "owner-change", G_CALLBACK(on_owner_change_cb),
                       nullptr);
      g_owner_changes_reported.store(gdk_display_supports_selection_notification(display));
    }
    return true;
  }

  // Runs `task` on the main loop and waits for it; false with `error` set
  // when it failed or the main loop did not run it in time.
  bool on_main_loop(std::function<bool(std::string&)> task, std::string* error) {
    struct Outcome {
      Completion completion;
      bool ok = false;
      std::string why;
    };
    auto outcome = std::make_shared<Outcome>();
    auto body = [outcome, task = std::move(task)] {
      try {
        outcome->ok = task(outcome->why);
      } catch (...) {
        outcome->ok = false;
        outcome->why = "out of memory";
      }
      outcome->completion.finish();
    };
    if (on_ui_thread()) {
      body();
    } else {
      dispatch_(body);
      if (!outcome->completion.wait(kMainLoopTaskLimit)) {
        if (error) *error = "the main loop did not answer in time";
        return false;
      }
    }
    std::lock_guard<std::mutex> guard(outcome->completion.mutex);
    if (!outcome->ok && error) *error = outcome->why.empty() ? "the clipboard could not be set" : outcome->why;
    return outcome->ok;
  }

 private:
  // A type chosen from a list read under one owner is asked of that owner
  // only; after this many choices each overtaken by a new owner, the last is
  // asked of whoever owns the clipboard then.
  static constexpr int kMaxChoiceAttempts = 3;

  struct TransferResult {
    ReadOutcome outcome = ReadOutcome::Failed;
    std::string value;
    std::string data_type;
    std::string error;
    std::optional<std::uint64_t> sent_under;
    bool stale = false;
    bool ok() const { return outcome == ReadOutcome::Ok; }
    operator ClipboardRead<std::string>() const { return {outcome, value, error}; }
  };

  struct TypeList {
    ReadOutcome outcome = ReadOutcome::Failed;
    std::vector<std::string> types;
    std::string error;
    // The owner-change count the list belongs to; nothing where owner changes
    // are not reported.
    std::optional<std::uint64_t> listed_under;
  };

  // The owner's type list. The owner and what it offers stay the same while
  // the owner-change count does, so a list read under the current count is
  // still the answer (the hint check and the text read of one cycle both ask
  // for it). The count is the one the main loop knew when it sent the
  // request, so an owner change the server reported before is never hidden;
  // a change the count has not caught yet is caught by the read that uses
  // the list (see start_transfer).
  TypeList list_types() {
    if (auto current = current_list()) return *current;
    return keep_list(transfer(kTargetsType));
  }

  // The list read under the current owner-change count, if there is one.
  std::optional<TypeList> current_list() const {
    const std::optional<std::uint64_t> count = gtk_clipboard_owner_changes();
    if (count && offered_ && offered_->listed_under == count) return offered_;
    return std::nullopt;
  }

  // The list an answer to TARGETS gives, kept for the owner it belongs to.
  TypeList keep_list(const TransferResult& read) {
    if (!read.ok()) return {read.outcome, {}, read.error, std::nullopt};
    TypeList list{ReadOutcome::Ok, type_names(read.value), {}, read.sent_under};
    if (list.listed_under) offered_ = list;
    else offered_.reset();
    return list;
  }

  struct ListedText {
    TypeList types;
    TransferResult read;  // of the text type read_text would choose from `types`
  };

  // The type list and then, straight from the main loop, the text type that
  // read_text would choose from it: one hand-off to the main loop and one
  // wait instead of two of each, for a capture's two reads.
  ListedText list_then_text() {
    auto listed = std::make_shared<Transfer>();
    auto text = std::make_shared<Transfer>();
    const milliseconds limit = options_.read_time_limit;
    const std::size_t max_bytes = options_.max_read_bytes;
    listed->then = [text, limit, max_bytes](Transfer& list) {
      if (list.outcome == ReadOutcome::Failed) {
        text->finish(ReadOutcome::Failed, {}, {}, list.error);
      } else if (list.outcome == ReadOutcome::Absent) {
        // An owner that lists no types may still give text.
        start_transfer(text, "UTF8_STRING", limit, max_bytes, std::nullopt);
      } else if (auto type = best_text_type(type_names(list.data))) {
        start_transfer(text, type->name, limit, max_bytes, list.sent_under);
      } else {
        text->finish(ReadOutcome::Absent, {}, {}, "the clipboard holds no text");
      }
    };
    ListedText out;
    // Two reads one after the other: each has its own limit.
    out.read = await(text, [listed, limit, max_bytes] {
      start_transfer(listed, kTargetsType, limit, max_bytes, std::nullopt);
    }, 2 * limit);
    TransferResult list;
    {
      std::lock_guard<std::mutex> guard(listed->mutex);
      if (!listed->done) {
        out.types = {ReadOutcome::Failed, {}, out.read.error, std::nullopt};
        return out;
      }
      list = result_of(*listed);
    }
    out.types = keep_list(list);
    return out;
  }

  TransferResult transfer(const std::string& type, std::optional<std::uint64_t> chosen_under = std::nullopt) {
    auto transfer = std::make_shared<Transfer>();
    milliseconds limit = options_.read_time_limit;
    std::size_t max_bytes = options_.max_read_bytes;
    return await(transfer, [transfer, type, limit, max_bytes, chosen_under] {
      start_transfer(transfer, type, limit, max_bytes, chosen_under);
    }, limit);
  }

  // Runs `start` on the main loop and waits until `transfer` is done, at most
  // `limit` and the grace. The transfers' own timers guarantee an end.
  TransferResult await(const std::shared_ptr<Transfer>& transfer, std::function<void()> start, milliseconds limit) {
    if (on_ui_thread()) {
      start();
      while (!transfer->is_done()) g_main_context_iteration(nullptr, TRUE);
    } else {
      dispatch_(std::move(start));
      std::unique_lock<std::mutex> lock(transfer->mutex);
      if (!transfer->cv.wait_for(lock, limit + kMainLoopGrace, [&] { return transfer->done; }))
        return {ReadOutcome::Failed, {}, {}, "the main loop did not answer in time"};
    }
    std::lock_guard<std::mutex> guard(transfer->mutex);
    return result_of(*transfer);
  }

  // Takes the outcome of a done transfer; its mutex is held by the caller.
  TransferResult result_of(Transfer& transfer) {
    if (transfer.stale) offered_.reset();
    return {transfer.outcome,    std::move(transfer.data), std::move(transfer.data_type), transfer.error,
            transfer.sent_under, transfer.stale};
  }

  MainLoopDispatch dispatch_;
  GtkClipboardOptions options_;
  // The type list last read (see list_types).
  std::optional<TypeList> offered_;
};

}  // namespace

std::optional<std::uint64_t> gtk_clipboard_owner_changes() {
  if (!g_owner_changes_reported.load()) return std::nullopt;
  return g_owner_state.load() >> 1;
}

bool gtk_clipboard_wait_for_owner_change(std::optional<std::uint64_t> seen, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(g_owner_wait_mutex);
  if (!seen || !gtk_clipboard_owner_changes()) {
    g_owner_wait_cv.wait_for(lock, timeout, [] { return false; });
    return false;
  }
  return g_owner_wait_cv.wait_for(lock, timeout, [&] { return gtk_clipboard_owner_changes() != seen; });
}

ClipboardPtr open_gtk_clipboard(MainLoopDispatch dispatch, std::string* error, GtkClipboardOptions options) {
  auto handle = std::make_unique<GtkClipboardHandle>(std::move(dispatch), options);
  if (!handle->on_main_loop([](std::string& why) { return GtkClipboardHandle::attach(why); }, error)) return nullptr;
  return handle;
}

ClipboardOpener gtk_clipboard_opener(const AppHandlePtr& app) {
  std::weak_ptr<AppHandle> weak_app = app;
  return [weak_app](std::string* error) -> ClipboardPtr {
    return open_gtk_clipboard(
        [weak_app](std::function<void()> task) {
          if (auto app = weak_app.lock()) app->dispatch(std::move(task));
        },
        error);
  };
}

}  // namespace quillane
