// Reports what the webview tells a page of the desktop's settings: "start
// <scheme> <width>" once loaded (the colour scheme the media query matches,
// and the width of the viewport in CSS pixels, which the desktop's DPI
// scales), then "change <scheme>" each time the scheme changes while it runs.
// It ends after the number of changes that changes.js sets
// (window.wantedChanges).
window.addEventListener("load", function () {
  var ipc = window.__quillane_ipc;
  var query = matchMedia("(prefers-color-scheme: dark)");
  var wanted = window.wantedChanges || 0;
  var seen = 0;
  var sent = Promise.resolve();
  function report(text) {
    sent = sent.then(function () {
      return ipc.invoke("harness_report", { text: text });
    });
    return sent;
  }
  function scheme() {
    return query.matches ? "dark" : "light";
  }
  function end() {
    sent.then(function () {
      return ipc.invoke("harness_exit", { status: 0 });
    });
  }
  query.addEventListener("change", function () {
    report("change " + scheme());
    seen += 1;
    if (seen === wanted) end();
  });
  report("start " + scheme() + " " + window.innerWidth);
  if (wanted === 0) end();
});
