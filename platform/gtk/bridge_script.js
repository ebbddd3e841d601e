// Injected into our page before any of its scripts run: the page side of the
// command and event bridge, window dragging from drag regions, and links that
// belong in the default browser.
(function () {
  "use strict";
  if (window.__quillane_ipc) return;
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quillane;
  if (!channel) return;
  var handlers = new Map();
  var nextId = 1;

  function invoke(command, args) {
    var message;
    try {
      message = JSON.stringify({ cmd: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(error);
    }
    return channel.postMessage(message).then(function (reply) {
      return reply === undefined || reply === "" ? null : JSON.parse(reply);
    });
  }

  // Notes: commands whose answer the page does not wait for. Those sent
  // while a batch of events is delivered go back to the shell with the
  // delivery's own answer, in the order they were sent, instead of as
  // messages of their own; others go at once.
  var notes = null;
  function notify(command, args) {
    var message;
    try {
      message = JSON.stringify({ cmd: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return;
    }
    if (notes) notes.push(message);
    else channel.postMessage(message).catch(function () {});
  }

  function listen(event, handler) {
    var id = nextId++;
    handlers.set(id, { event: String(event), handler: handler });
    return invoke("framework/event.listen", { event: String(event), handler: id }).then(
      function () { return id; },
      function (error) { handlers.delete(id); throw error; });
  }

  function unlisten(event, id) {
    if (!handlers.delete(id)) return Promise.resolve();
    return invoke("framework/event.unlisten", { event: String(event), handler: id }).then(function () {});
  }

  // Called by the shell with one event; every handler of that name gets it.
  function deliver(event, payload) {
    handlers.forEach(function (entry) {
      if (entry.event !== event) return;
      try {
        entry.handler({ event: event, payload: payload });
      } catch (error) {
        setTimeout(function () { throw error; });
      }
    });
  }

  // Called by the shell with the JSON text of a batch: each event's name,
  // then its payload, oldest first. Answers the notes its handlers sent, as
  // the JSON text of an array, or nothing.
  function deliverAll(events) {
    var batch = JSON.parse(events);
    var sent = notes = [];
    try {
      for (var i = 0; i + 1 < batch.length; i += 2) deliver(batch[i], batch[i + 1]);
    } finally {
      notes = null;
    }
    return sent.length === 0 ? undefined : "[" + sent.join(",") + "]";
  }

  Object.defineProperty(window, "__quillane_ipc", {
    value: Object.freeze({
      invoke: invoke, notify: notify, listen: listen, unlisten: unlisten, __deliver: deliver, __deliverAll: deliverAll,
    }),
    writable: false,
    configurable: false,
    enumerable: false,
  });

  var NOT_DRAGGABLE = "button, input, select, textarea, a, [role='button'], [contenteditable], [data-no-drag]";
  document.addEventListener("mousedown", function (e) {
    if (e.button !== 0 || e.detail > 1) return;
    var target = e.target;
    if (!(target instanceof Element)) return;
    if (!target.closest("[data-drag-region]") || target.closest(NOT_DRAGGABLE)) return;
    e.preventDefault();
    invoke("framework/window.start_dragging", {}).catch(function () {});
  }, true);

  document.addEventListener("click", function (e) {
    if (e.defaultPrevented || !(e.target instanceof Element)) return;
    var anchor = e.target.closest("a[href]");
    if (!anchor) return;
    var newWindow = anchor.target === "_blank" ||
      (e.button === 0 && (e.ctrlKey || e.shiftKey) && !e.metaKey && !e.altKey);
    if (!newWindow) return;
    var url;
    try { url = new URL(anchor.href, location.href); } catch (error) { return; }
    if (["http:", "https:", "mailto:", "tel:"].indexOf(url.protocol) < 0) return;
    e.preventDefault();
    invoke("framework/opener.open_url", { url: url.href }).catch(function () {});
  }, true);
})();
