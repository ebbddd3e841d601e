// Checks of the bridge, the policy and the navigation rules, run inside the
// real webview. Each check reports one line "name: ok" or "name: FAIL <why>".
const ipc = window.__quillane_ipc;
const results = [];
const record = (name, ok, detail = "") => results.push(`${name}: ${ok ? "ok" : "FAIL " + detail}`);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const rejection = async (promise) => {
  try {
    await promise;
    return null;
  } catch (error) {
    return error;
  }
};

// Waits for `done()` to hold, up to `ms`; answers whether it came to hold.
const waitFor = async (done, ms = 20000) => {
  for (const until = Date.now() + ms; !done(); await sleep(20)) if (Date.now() > until) return false;
  return true;
};
// The payload of the harness's `seq`th event of a burst, built as the harness builds it.
const manyPayload = (seq) => ({
  seq,
  text: `clip ${seq} "q" \\ \u2028\u2029 \u{1F4CB} </script>` + "x".repeat((seq % 7) * 300),
  empty: null,
});
// The first index where the received events differ from the expected, or -1.
const firstMismatch = (got, expected) => {
  for (let i = 0; i < Math.max(got.length, expected.length); i++)
    if (JSON.stringify(got[i]) !== JSON.stringify(expected[i])) return i;
  return -1;
};

const violations = [];
document.addEventListener("securitypolicyviolation", (e) => violations.push(`${e.violatedDirective} ${e.blockedURI}`));

async function main() {
  record("bridge present", !!ipc);

  const echo = await ipc.invoke("harness_echo", { text: "héllo\u2028", flag: true, extra: [1, 2] });
  record("echo keeps values and key order", JSON.stringify(echo) === JSON.stringify({ text: "héllo\u2028", flag: true, extra: [1, 2] }), JSON.stringify(echo));

  const unknown = await rejection(ipc.invoke("no_such_command", {}));
  record("unknown command rejected", unknown instanceof Error && unknown.message === "command no_such_command not found", String(unknown));
  const missing = await rejection(ipc.invoke("harness_echo", { text: "x" }));
  record("missing argument rejected", missing instanceof Error && /flag/.test(missing.message), String(missing));
  const wrongType = await rejection(ipc.invoke("harness_echo", { text: "x", flag: "true" }));
  record("wrongly typed argument rejected", wrongType instanceof Error && /flag/.test(wrongType.message), String(wrongType));
  const caseMismatch = await rejection(ipc.invoke("Harness_Echo", { text: "x", flag: true }));
  record("names match exactly", caseMismatch instanceof Error, String(caseMismatch));

  const denied = await rejection(ipc.invoke("framework/fs.read_file", { path: "/etc/passwd" }));
  record("ungranted framework operation rejected", denied instanceof Error && /not allowed/.test(denied.message), String(denied));
  const fileUrl = await rejection(ipc.invoke("framework/opener.open_url", { url: "file:///etc/passwd" }));
  record("opener refuses file URLs", fileUrl instanceof Error, String(fileUrl));

  // Events emitted before the page listened are held, in order.
  await sleep(300);
  const early = [];
  await ipc.listen("harness-early", (e) => early.push(e.payload));
  await sleep(300);
  record("early events held until listened", JSON.stringify(early) === "[1,2]", JSON.stringify(early));

  // Many events held before the page loaded arrive all, in order, each as sent.
  const earlyMany = [];
  await ipc.listen("harness-early-many", (e) => earlyMany.push(e.payload));
  await waitFor(() => earlyMany.length >= 40);
  const earlyExpected = Array.from({ length: 40 }, (_, i) => manyPayload(i));
  const earlyAt = firstMismatch(earlyMany, earlyExpected);
  record("many events held before load arrive all and in order", earlyAt < 0,
    `${earlyMany.length} arrived; first difference at ${earlyAt}: ${JSON.stringify(earlyMany[earlyAt])}`);

  // Events sent back to back, of two names in turn, arrive all and in the
  // order they were sent, each as sent.
  const many = [];
  await ipc.listen("harness-many-a", (e) => many.push({ event: e.event, payload: e.payload }));
  await ipc.listen("harness-many-b", (e) => many.push({ event: e.event, payload: e.payload }));
  // Each handler also sends a note: those go back with the deliveries'
  // answers, and one sent outside a delivery goes at once.
  const noted = (e) => ipc.notify("harness_note", { n: many.length - 1 });
  await ipc.listen("harness-many-a", noted);
  await ipc.listen("harness-many-b", noted);
  ipc.notify("harness_note", { n: -1 });
  await ipc.invoke("harness_emit_many", { count: 600 });
  await waitFor(() => many.length >= 600);
  const manyExpected = Array.from({ length: 600 }, (_, i) => ({
    event: i % 2 ? "harness-many-b" : "harness-many-a",
    payload: manyPayload(i),
  }));
  const manyAt = firstMismatch(many, manyExpected);
  record("events sent back to back arrive all and in order", manyAt < 0,
    `${many.length} arrived; first difference at ${manyAt}: ${JSON.stringify(many[manyAt])}`);
  const notes = await ipc.invoke("harness_notes", {});
  const notesExpected = [-1, ...Array.from({ length: 600 }, (_, i) => i)];
  const notesAt = firstMismatch(notes, notesExpected);
  record("notes sent while events are handled reach the shell all and in order", notesAt < 0,
    `${notes.length} noted; first difference at ${notesAt}: ${JSON.stringify(notes[notesAt])}`);

  // An event from a worker thread, and unlisten.
  const got = [];
  const id = await ipc.listen("harness-late", (e) => got.push(e));
  await ipc.invoke("harness_emit", { event: "harness-late", payload: { a: 1, "b": [true, null] }, delayMs: 50 });
  for (let i = 0; i < 40 && got.length === 0; i++) await sleep(50);
  record("event from a worker thread", got.length === 1 && got[0].event === "harness-late" && JSON.stringify(got[0].payload) === '{"a":1,"b":[true,null]}', JSON.stringify(got));
  await ipc.unlisten("harness-late", id);
  await ipc.invoke("harness_emit", { event: "harness-late", payload: 2, delayMs: 0 });
  await sleep(400);
  record("unlisten stops delivery", got.length === 1, JSON.stringify(got));

  record("secure context with Web Cryptography", window.isSecureContext === true && !!crypto.subtle);
  record("inline script blocked", window.inlineScriptRan !== true);
  let evalBlocked = false;
  try {
    (0, eval)("1 + 1");
  } catch (error) {
    evalBlocked = true;
  }
  record("eval blocked", evalBlocked);

  const blockedFetch = await rejection(fetch("https://unlisted.example.org/data"));
  record("fetch to an unlisted origin blocked", blockedFetch instanceof TypeError, String(blockedFetch));
  try {
    const socket = new WebSocket("wss://project-ref.supabase.co/realtime/v1/websocket");
    socket.onerror = () => {};
    await sleep(400);
    socket.close();
    record("websocket to the realtime domain allowed", !violations.some((v) => v.includes("supabase")), violations.join("; "));
  } catch (error) {
    record("websocket to the realtime domain allowed", false, String(error));
  }
  record("fetch violation reported", violations.some((v) => v.startsWith("connect-src") && v.includes("unlisted.example.org")), violations.join("; "));

  // Links for a new window go to the default browser, not the webview.
  document.getElementById("external").click();
  // Nothing may navigate the webview away from our page.
  location.href = "https://unlisted.example.org/";
  window.open("https://unlisted.example.org/popup");
  await sleep(600);
  record("navigation away is refused", location.origin === "quillane://localhost", location.href);

  for (const line of results) await ipc.invoke("harness_report", { text: line });
  await ipc.invoke("harness_exit", { status: results.every((l) => l.endsWith(": ok")) ? 0 : 1 });
}

main().catch(async (error) => {
  if (ipc) {
    await ipc.invoke("harness_report", { text: "harness: FAIL " + error });
    await ipc.invoke("harness_exit", { status: 1 });
  }
});
