// For tests only. A headless GNOME Shell has no keyboard, so no window ever
// gets the keyboard focus and nothing can be typed: this helper adds a
// virtual keyboard that tests drive over the session bus, hides the overview
// that holds the focus after start, and writes a file once the desktop is
// ready for windows.
'use strict';

const {Clutter, Gio, GLib, St} = imports.gi;
const Main = imports.ui.main;

const INTERFACE = `
<node>
  <interface name="app.quillane.TestDesktop">
    <method name="Chord">
      <arg type="as" direction="in" name="keys"/>
    </method>
    <method name="FocusedWindow">
      <arg type="s" direction="out" name="source"/>
    </method>
    <method name="ClipboardText">
      <arg type="s" direction="out" name="text"/>
    </method>
    <method name="Activate">
      <arg type="s" direction="in" name="source"/>
      <arg type="b" direction="out" name="found"/>
    </method>
  </interface>
</node>`;

// Keys sent in a burst lose their modifiers: each press and release waits
// this long after the one before.
const KEY_SPACING_MS = 40;

function windowSource(win) {
    return win.get_gtk_application_id() || win.get_wm_class() || '';
}

class TestDesktop {
    enable() {
        const seat = Clutter.get_default_backend().get_default_seat();
        this._keyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
        this._dbus = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this);
        this._dbus.export(Gio.DBus.session, '/app/quillane/TestDesktop');
        if (Main.layoutManager._startingUp)
            this._startupId = Main.layoutManager.connect('startup-complete', () => this._ready());
        else
            this._ready();
    }

    disable() {
        if (this._startupId)
            Main.layoutManager.disconnect(this._startupId);
        this._dbus.unexport();
        this._keyboard.run_dispose();
        this._keyboard = null;
    }

    _ready() {
        const seat = Clutter.get_default_backend().get_default_seat();
        Main.overview.hide();
        const path = GLib.build_filenamev([GLib.get_user_runtime_dir(), 'quillane-test-desktop.ready']);
        GLib.file_set_contents(path, 'ready');
    }

    _send(keyval, state) {
        this._keyboard.notify_keyval(GLib.get_monotonic_time(), keyval, state);
    }

    // Presses the keys in order and releases them in reverse, e.g.
    // ["Control_L", "c"]; answers once the last key is up.
    ChordAsync([keys], invocation) {
        const keyvals = keys.map(name => Clutter[`KEY_${name}`]);
        if (keyvals.some(keyval => keyval === undefined)) {
            invocation.return_dbus_error('app.quillane.TestDesktop.UnknownKey', keys.join(' '));
            return;
        }
        const steps = [
            ...keyvals.map(keyval => [keyval, Clutter.KeyState.PRESSED]),
            ...keyvals.slice().reverse().map(keyval => [keyval, Clutter.KeyState.RELEASED]),
        ];
        const next = () => {
            const [keyval, state] = steps.shift();
            this._send(keyval, state);
            if (steps.length === 0) {
                invocation.return_value(null);
                return GLib.SOURCE_REMOVE;
            }
            return GLib.SOURCE_CONTINUE;
        };
        GLib.timeout_add(GLib.PRIORITY_DEFAULT, KEY_SPACING_MS, next);
    }

    FocusedWindow() {
        const win = global.display.focus_window;
        return win ? windowSource(win) : '';
    }

    ClipboardTextAsync(_params, invocation) {
        St.Clipboard.get_default().get_text(St.ClipboardType.CLIPBOARD,
            (_clipboard, text) => invocation.return_value(new GLib.Variant('(s)', [text ?? ''])));
    }

    Activate(source) {
        const actor = global.get_window_actors().find(a => windowSource(a.meta_window) === source);
        if (!actor)
            return false;
        Main.activateWindow(actor.meta_window);
        return true;
    }
}

// eslint-disable-next-line no-unused-vars
function init() {
    return new TestDesktop();
}
