// The extension built for GNOME Shell 45 and later, loaded the way that
// shell loads it: as an ES module whose default export extends the shell's
// Extension class, then enabled, disabled and enabled again. No shell runs
// here: its extension module is a stand-in served from a resource, `global`
// is a small stand-in, and the selection is a real Meta.Selection, so the
// module's imports, its class and its signal wiring are what is checked.
import GLib from 'gi://GLib';
import GObject from 'gi://GObject';
import Gio from 'gi://Gio';
import Meta from 'gi://Meta';
import System from 'system';

const [resourcePath, extensionPath] = ARGV;
Gio.Resource.load(resourcePath)._register();

const selection = new Meta.Selection();
globalThis.global = {display: {get_selection: () => selection, focus_window: null}};
const ownerChanged = GObject.signal_lookup('owner-changed', Meta.Selection);
const watched = () => GObject.signal_has_handler_pending(selection, ownerChanged, 0, false);

const failures = [];
function check(condition, what) {
    print(`${condition ? 'ok' : 'FAILED'} - ${what}`);
    if (!condition)
        failures.push(what);
}

try {
    const {Extension} = await import('resource:///org/gnome/shell/extensions/extension.js');
    const {default: BridgeExtension} = await import(GLib.filename_to_uri(extensionPath, null));
    check(BridgeExtension?.prototype instanceof Extension, 'the default export extends Extension');

    const extension = new BridgeExtension({uuid: 'clipboard-bridge@quillane.app'});
    check(!watched(), 'nothing is watched before enable()');
    extension.enable();
    check(watched(), 'enable() watches the selection');
    // The owner clearing, as when an application exits, is passed over.
    selection.emit('owner-changed', Meta.SelectionType.SELECTION_CLIPBOARD, null);
    extension.disable();
    check(!watched(), 'disable() lets the selection go');
    // The shell disables and enables extensions around the lock screen.
    extension.enable();
    extension.disable();
    check(!watched(), 'enabled a second time, then disabled');
} catch (error) {
    check(false, `loading and running the module: ${error}\n${error.stack}`);
}

print(`${5 - failures.length} passed, ${failures.length} failed`);
System.exit(failures.length > 0 ? 1 : 0);
