// Reports, for each family name of names.js (window.fontNames), the width of a line
// set in "<name>, serif" and in "<name>, monospace", next to the width of the
// same line in plain serif and plain monospace: a name the webview does not
// resolve to a font leaves the fallback's width unchanged.
window.addEventListener("load", function () {
  var names = window.fontNames || [];
  function width(family) {
    var line = document.createElement("span");
    line.style.fontFamily = family;
    line.style.fontSize = "40px";
    line.style.whiteSpace = "nowrap";
    line.textContent = "Hamburgefonstiv WWW iii 0123";
    document.body.appendChild(line);
    var measured = line.getBoundingClientRect().width;
    line.remove();
    return measured.toFixed(2);
  }
  var lines = ["serif " + width("serif"), "monospace " + width("monospace")];
  names.forEach(function (name) {
    lines.push(name + " " + width(name + ", serif") + " " + width(name + ", monospace"));
  });
  var ipc = window.__quillane_ipc;
  lines
    .reduce(function (sent, text) {
      return sent.then(function () {
        return ipc.invoke("harness_report", { text: text });
      });
    }, Promise.resolve())
    .then(function () {
      return ipc.invoke("harness_exit", { status: 0 });
    });
});
