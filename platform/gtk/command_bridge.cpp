// The command and event bridge with the page: requests from the page's
// script channel are checked and answered, events for the page are
// delivered as JSON text to one function of the page's bridge, those of one
// main-loop turn together, or held until the page listens. Every batch is
// the same kind of message on the same connection, and each runs the
// bridge's function as it arrives, so batches arrive in the order they
// were sent.
//
// A delivery's answer carries the notes the page's handlers sent while it
// ran (commands whose answer the page does not wait for, such as keeping a
// capture in the journal): the web process answers every delivery anyway,
// so a capture costs one message each way and no message of its own for
// its note. The notes run here in the order they were sent, as soon as the
// answer arrives.

#include "platform/gtk/webview_impl.h"
#include "platform/gtk/main_thread.h"

namespace quillane {
namespace {

constexpr std::string_view kFrameworkPrefix = "framework/";

std::string script_literal(const Json& value) {
  // ASCII-only JSON: valid JSON text and a valid script expression alike.
  return value.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

void reply_with(WebKitScriptMessageReply* reply, JSCContext* context, const CommandResult& result) {
  if (!result.ok) {
    webkit_script_message_reply_return_error_message(reply, result.error.c_str());
    return;
  }
  std::string text = to_compact_json(result.value);
  JSCValue* answer = jsc_value_new_string(context, text.c_str());
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
}

bool Impl::is_our_page() const {
  if (!webview) return false;
  return origin_of(webkit_web_view_get_uri(webview)) == page_origin();
}

void Impl::emit_on_ui(const std::string& event, const Json& payload, bool send_now) {
  if (!webview) return;
  auto it = listeners.find(event);
  if (it != listeners.end() && !it->second.empty()) {
    if (!send_now) {
      send_later(event, script_literal(payload));
      return;
    }
    // A send already scheduled for what waits finds the outbox empty.
    outbox.add(script_literal(event), script_literal(payload));
    send_outbox();
    return;
  }
  // The page is not listening yet (or not loaded): script run now would be
  // lost, so the event waits.
  held.hold(event, script_literal(payload));
}

void Impl::flush_held(const std::string& event) {
  if (!webview) return;
  for (const std::string& payload : held.take(event)) send_later(event, payload);
}

void Impl::send_later(const std::string& event, const std::string& payload_json) {
  if (!outbox.add(script_literal(event), payload_json)) return;
  // The first event of this turn schedules the send; the others of the
  // turn join its batch.
  post_to_main_thread([alive = alive, impl = this] {
    if (alive->load()) impl->send_outbox();
  });
}

namespace {

// Runs one checked command for which no answer is sent back.
void run_note(Impl* impl, const Json& request) {
  if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) return;
  const std::string& name = request["cmd"].get_ref<const std::string&>();
  // A framework operation always answers: it is no note.
  if (std::string_view(name).starts_with(kFrameworkPrefix) || !impl->command_handler) return;
  Json args = request.contains("args") ? request["args"] : Json::object();
  impl->command_handler(name, args);
}

// What a delivery's answer carries: the JSON text of an array of requests, or
// nothing (undefined) when the handlers sent no note.
void run_notes(Impl* impl, JSCValue* answer) {
  if (!answer || !jsc_value_is_string(answer) || !impl->is_our_page()) return;
  gchar* raw = jsc_value_to_string(answer);
  Json notes = Json::parse(raw ? raw : "", nullptr, false);
  g_free(raw);
  if (!notes.is_array()) return;
  for (const Json& note : notes) run_note(impl, note);
}

// The delivery's owner: the liveness flag by value, checked before Impl is
// touched, and the number of the batch it carries.
struct Delivery {
  Alive alive;
  Impl* impl;
  std::uint64_t batch;
};

void function_delivered_cb(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
  GError* error = nullptr;
  JSCValue* answer = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (error) {
    // The web process went away before it answered (our function does not
    // throw): the batch stays kept, and the termination signal, which comes
    // after this or came before it, holds it again for the reloaded page. A
    // batch kept that way by the document an ordinary navigation replaced
    // is dropped with it when the new one commits.
    g_error_free(error);
    return;
  }
  if (delivery->alive->load()) {
    delivery->impl->in_flight.erase(delivery->batch);
    run_notes(delivery->impl, answer);
  }
  if (answer) g_object_unref(answer);
}

}  // namespace

void Impl::send_outbox() {
  if (!webview) return;
  // Every batch goes as the argument of one constant function, compiled
  // once, whose argument is collected with the payload. A script of its own
  // per batch costs about the same, but the engine keeps each new script's
  // text and compiled code long after it ran: the web process kept about
  // twice as much per short event (5.2 against 2.8 KB for a capture-sized
  // one), so it grew with every copy. The function returns the notes the
  // page's handlers sent during the delivery.
  static const char kDeliverAll[] = "return window.__quillane_ipc&&window.__quillane_ipc.__deliverAll(events);";
  for (std::string& batch : outbox.take_batches()) {
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "events", g_variant_new_string(batch.c_str()));
    const std::uint64_t number = next_delivery++;
    in_flight.emplace(number, std::move(batch));
    webkit_web_view_call_async_javascript_function(webview, kDeliverAll, -1, g_variant_builder_end(&args), nullptr,
                                                   nullptr, nullptr, function_delivered_cb,
                                                   new Delivery{alive, this, number});
  }
}

void Impl::hold_undelivered() {
  std::vector<std::pair<std::string, std::string>> events;
  auto gather = [&](const std::string& batch) {
    for (auto& event : EventOutbox::events_of(batch)) events.push_back(std::move(event));
  };
  for (const auto& [number, batch] : in_flight) gather(batch);
  in_flight.clear();
  for (const std::string& batch : outbox.take_batches()) gather(batch);
  held.put_back(std::move(events));
}

gboolean script_message_cb(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer user_data) {
  auto* impl = static_cast<Impl*>(user_data);
  // The request comes from web content: everything in it is checked here.
  if (!impl->is_our_page()) {
    webkit_script_message_reply_return_error_message(reply, "commands are only available to the application page");
    return TRUE;
  }
  if (!jsc_value_is_string(message)) {
    webkit_script_message_reply_return_error_message(reply, "malformed request");
    return TRUE;
  }
  gchar* raw = jsc_value_to_string(message);
  Json request = Json::parse(raw ? raw : "", nullptr, false);
  g_free(raw);
  if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
    webkit_script_message_reply_return_error_message(reply, "malformed request");
    return TRUE;
  }
  std::string name = request["cmd"].get<std::string>();
  Json args = request.contains("args") ? request["args"] : Json::object();
  JSCContext* context = jsc_value_get_context(message);
  if (std::string_view(name).starts_with(kFrameworkPrefix)) {
    impl->framework_operation(std::string_view(name).substr(kFrameworkPrefix.size()), args, reply, context);
  } else if (impl->command_handler) {
    reply_with(reply, context, impl->command_handler(name, args));
  } else {
    reply_with(reply, context, CommandResult::failure("command " + name + " not found"));
  }
  return TRUE;
}

}  // namespace quillane
