// The extension built for GNOME Shell 45 and later, loaded the way that
// shell loads it: an ES module whose default export extends the shell's
// Extension class. No shell runs here: its extension module is a stand-in
// served from a resource and `global` is a small stand-in, but the selection
// is a real Meta.Selection with real owners, the token file is real and the
// reports reach a real HTTP listener on the bridge's port. Run it in a
// network namespace of its own (tests/support/private_network.py).
import GLib from 'gi://GLib';
import GObject from 'gi://GObject';
import Gio from 'gi://Gio';
import Meta from 'gi://Meta';
import Soup from 'gi://Soup?version=3.0';
import System from 'system';

const [resourcePath, extensionPath] = ARGV;
Gio.Resource.load(resourcePath)._register();
const TOKEN = '0123456789abcdef'.repeat(4);

// A home with the program's token file.
const home = GLib.dir_make_tmp('quillane-extension-XXXXXX');
GLib.mkdir_with_parents(`${home}/.config/quillane`, 0o700);
GLib.file_set_contents(`${home}/.config/quillane/bridge.token`, TOKEN);
GLib.setenv('HOME', home, true);

// The listener: records each report and accepts it.
const reports = [];
const server = new Soup.Server();
server.add_handler(null, (_server, message) => {
    const body = message.get_request_body().flatten().get_data();
    reports.push({
        token: message.get_request_headers().get_one('x-quillane-token'),
        report: JSON.parse(new TextDecoder().decode(body)),
    });
    message.set_status(200, null);
    message.set_response('text/plain', Soup.MemoryUse.COPY, new TextEncoder().encode('ok'));
});
server.listen_local(47821, Soup.ServerListenOptions.IPV4_ONLY);

const selection = new Meta.Selection();
const focused = {
    get_gtk_application_id: () => 'org.example.Notes',
    get_wm_class: () => 'notes',
    get_title: () => 'Notes',
};
globalThis.global = {display: {get_selection: () => selection, focus_window: focused}};
const ownerChanged = GObject.signal_lookup('owner-changed', Meta.Selection);
const watched = () => GObject.signal_has_handler_pending(selection, ownerChanged, 0, false);

function copy(content, type = 'text/plain;charset=utf-8') {
    const bytes = typeof content === 'string' ? new TextEncoder().encode(content) : content;
    const owner = Meta.SelectionSourceMemory.new(type, new GLib.Bytes(bytes));
    selection.set_owner(Meta.SelectionType.SELECTION_CLIPBOARD, owner);
    return owner;
}

const loop = new GLib.MainLoop(null, false);
function reportsReach(count) {
    return new Promise(resolve => {
        const deadline = GLib.get_monotonic_time() + 20 * 1000000;
        GLib.timeout_add(GLib.PRIORITY_DEFAULT, 10, () => {
            if (reports.length < count && GLib.get_monotonic_time() < deadline)
                return GLib.SOURCE_CONTINUE;
            resolve();
            return GLib.SOURCE_REMOVE;
        });
    });
}

const failures = [];
let checks = 0;
function check(condition, what) {
    checks++;
    print(`${condition ? 'ok' : 'FAILED'} - ${what}`);
    if (!condition)
        failures.push(what);
}
const texts = () => JSON.stringify(reports.map(r => r.report.text));

async function run() {
    const {Extension} = await import('resource:///org/gnome/shell/extensions/extension.js');
    const {default: BridgeExtension} = await import(GLib.filename_to_uri(extensionPath, null));
    check(BridgeExtension?.prototype instanceof Extension, 'the default export extends Extension');

    const extension = new BridgeExtension({uuid: 'clipboard-bridge@quillane.app'});
    check(!watched(), 'nothing is watched before enable()');
    extension.enable();
    check(watched(), 'enable() watches the selection');

    // A copy, the shell's re-announcement of it, then two copies at once:
    // each text is read from its own owner, in order.
    const first = copy('alpha');
    selection.unset_owner(Meta.SelectionType.SELECTION_CLIPBOARD, first);
    copy('alpha');
    copy('beta');
    copy('gamma');
    await reportsReach(3);
    check(texts() === '["alpha","beta","gamma"]', `one report per new text, in order: ${texts()}`);
    check(JSON.stringify(reports[0]) === JSON.stringify({token: TOKEN, report: {
        text: 'alpha', source: 'org.example.Notes', windowTitle: 'Notes', ignore: false}}),
    `the report as the listener reads it: ${JSON.stringify(reports[0])}`);

    // Neither a text too large to report nor an image is sent.
    copy('x'.repeat(70000));
    copy(new Uint8Array([0x89, 0x50, 0x4e, 0x47]), 'image/png');
    copy('delta');
    await reportsReach(4);
    check(texts() === '["alpha","beta","gamma","delta"]', `large texts and images are left out: ${texts()}`);

    // Disabled, it reports nothing; enabled again, it reports anew. The
    // shell does this around the lock screen.
    extension.disable();
    check(!watched(), 'disable() lets the selection go');
    copy('while disabled');
    extension.enable();
    copy('epsilon');
    await reportsReach(5);
    check(texts() === '["alpha","beta","gamma","delta","epsilon"]', `after enabling again: ${texts()}`);
    extension.disable();
    check(!watched(), 'disabled a second time');
}

run().catch(error => check(false, `loading and running the module: ${error}\n${error.stack}`)).finally(() => loop.quit());
loop.run();
server.disconnect();
for (const path of ['/.config/quillane/bridge.token', '/.config/quillane', '/.config', ''])
    Gio.File.new_for_path(`${home}${path}`).delete(null);
print(`${checks - failures.length} passed, ${failures.length} failed`);
System.exit(failures.length > 0 ? 1 : 0);
