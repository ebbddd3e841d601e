// The framework operations the page may call ("framework/<group>.<op>"),
// each only when the capability grants it: event subscriptions, the URL
// opener, window queries and moves, the application's identity.

#include "platform/gtk/webview_impl.h"

namespace quillane {
namespace {

CommandResult window_operation(Impl& impl, std::string_view op) {
  GtkWindow* gtk_window = GTK_WINDOW(impl.window);
  if (op == "start_dragging") {
    // A zero button means no press is on record. The window manager takes the drag over from a
    // real press, so the move needs that press's button, root coordinates and time.
    if (impl.press_button == 0) return CommandResult::failure("no pointer press to drag from");
    gtk_window_begin_move_drag(gtk_window, static_cast<gint>(impl.press_button), static_cast<gint>(impl.press_x_root),
                               static_cast<gint>(impl.press_y_root), impl.press_time);
    return CommandResult::success();
  }
  // The comma runs the call and then yields success, so the answer says the request was made, not
  // that the window has already changed.
  if (op == "show") return impl.window_handle->show(), CommandResult::success();
  if (op == "hide") return impl.window_handle->hide(), CommandResult::success();
  if (op == "set_focus") return impl.window_handle->set_focus(), CommandResult::success();
  // When the handle has no answer, the page is told false rather than given an error.
  if (op == "is_visible") return CommandResult::success(impl.window_handle->is_visible().value_or(false));
  if (op == "is_focused") return CommandResult::success(impl.window_handle->is_focused().value_or(false));
  if (op == "title") {
    const char* title = gtk_window_get_title(gtk_window);
    return CommandResult::success(title ? title : "");
  }
  // Answered from the configured option, unlike the two queries below, which ask the GTK window.
  if (op == "is_always_on_top") return CommandResult::success(impl.options.window.always_on_top);
  if (op == "is_decorated") return CommandResult::success(gtk_window_get_decorated(gtk_window) != FALSE);
  if (op == "is_resizable") return CommandResult::success(gtk_window_get_resizable(gtk_window) != FALSE);
  if (op == "toggle_maximize") {
    if (gtk_window_is_maximized(gtk_window))
      gtk_window_unmaximize(gtk_window);
    else
      gtk_window_maximize(gtk_window);
    return CommandResult::success();
  }
  return CommandResult::failure("operation window." + std::string(op) + " is not supported");
}

}  // namespace

// Splits the name, checks the grant, then the arguments, and only then dispatches. Each path
// answers the reply once: at once for most operations, from a callback for opener.open_url. A new
// branch must return after answering, or it falls through to the final failure and answers twice.
void Impl::framework_operation(std::string_view operation, const Json& args, WebKitScriptMessageReply* reply,
                               JSCContext* context) {
  auto answer = [&](const CommandResult& result) { reply_with(reply, context, result); };
  const std::string name(operation);
  // Splits at the first dot: "window.set_focus" gives group "window" and op "set_focus", and any
  // further dot stays in the op.
  auto dot = operation.find('.');
  if (dot == std::string_view::npos) return answer(CommandResult::failure("unknown operation " + name));
  std::string_view group = operation.substr(0, dot);
  std::string_view op = operation.substr(dot + 1);
  // Without a grant callback everything is refused. The check sits ahead of all dispatch, so the
  // branches below need none of their own.
  if (!options.is_granted || !options.is_granted(options.window.label, group, op))
    return answer(CommandResult::failure("operation " + name + " not allowed"));
  // script_message_cb passes an empty object when the request has no args, so this refuses only
  // args of another type.
  if (!args.is_object()) return answer(CommandResult::failure("invalid args for operation " + name));

  // A value of the wrong type counts as missing, so callers have one case to refuse.
  auto string_arg = [&](const char* key) -> std::optional<std::string> {
    auto found = args.find(key);
    if (found == args.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };

  if (group == "event" && (op == "listen" || op == "unlisten")) {
    auto event = string_arg("event");
    auto id = args.find("handler");
    if (!event || id == args.end() || !id->is_number_integer())
      return answer(CommandResult::failure("invalid args for operation " + name));
    if (op == "unlisten") {
      // Removing an unknown handler still succeeds. Once the last id is gone the empty entry may
      // stay: emit_on_ui treats it like no listener and holds events again.
      if (auto it = listeners.find(*event); it != listeners.end()) it->second.erase(id->get<std::int64_t>());
      return answer(CommandResult::success());
    }
    listeners[*event].insert(id->get<std::int64_t>());
    answer(CommandResult::success());
    // Events held for this name go out now, ahead of any later one of the
    // name, in a batch sent after the reply, so the page's listen promise
    // has settled before they arrive.
    flush_held(*event);
    return;
  }
  if (group == "event" && (op == "emit" || op == "emit_to")) {
    auto event = string_arg("event");
    if (!event) return answer(CommandResult::failure("invalid args for operation " + name));
    // A missing payload travels as JSON null. The success below means the event was accepted, not
    // that a handler has run.
    emit_on_ui(*event, args.contains("payload") ? args["payload"] : Json(nullptr));
    return answer(CommandResult::success());
  }
  if (group == "opener" && op == "open_url") {
    auto url = string_arg("url");
    if (!url) return answer(CommandResult::failure("invalid args for operation opener.open_url: missing url"));
    // Answered when the launch has finished, without blocking the UI thread.
    webkit_script_message_reply_ref(reply);
    // The callback can run after this function has returned, so it needs its own references to the
    // reply and the context. It releases both after answering; a refused URL reaches the same
    // callback before the call returns.
    g_object_ref(context);
    open_with_default_handler(*this, *url, [reply, context](std::optional<std::string> error) {
      reply_with(reply, context, error ? CommandResult::failure(*error) : CommandResult::success());
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
    return;
  }
  if (group == "window") return answer(window_operation(*this, op));
  // An unknown op in this group drops through to the "not supported" failure at the end.
  if (group == "app") {
    if (op == "name") return answer(CommandResult::success(options.product_name));
    if (op == "version") return answer(CommandResult::success(options.version));
    if (op == "identifier") return answer(CommandResult::success(options.application_id));
  }
  answer(CommandResult::failure("operation " + name + " is not supported"));
}

}  // namespace quillane
