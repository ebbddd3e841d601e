// The shell side of the clipboard bridge: watches who owns the clipboard,
// reads each new text with the window it was copied in, and hands it to the
// reporter, which posts it to the program on 127.0.0.1.
//
// Each text is read from the very owner that was announced, not from
// whoever owns the clipboard once the read starts: with two copies close
// together, the first text is neither lost nor paired with the second
// owner's types (a password manager's copy read as an ordinary one).
//
// Runs on the shell's main loop; every operation is asynchronous so that a
// slow clipboard owner or a busy program never holds up the desktop.

const BRIDGE_URL = `http://127.0.0.1:${BRIDGE_PORT}/clip`;
// How long one report may take before it is given up.
const BRIDGE_REQUEST_TIMEOUT_SECONDS = 5;
const SELECTION_READ_CHUNK = 16384;
// An owner that does not hand over its text in this time is passed over, so
// a hung application cannot hold up the reports of later copies.
const SELECTION_READ_TIMEOUT_MS = 3000;

function readBytes(stream, cancellable) {
    return new Promise((resolve, reject) => {
        stream.read_bytes_async(SELECTION_READ_CHUNK, GLib.PRIORITY_DEFAULT, cancellable, (source, result) => {
            try {
                resolve(source.read_bytes_finish(result));
            } catch (error) {
                reject(error);
            }
        });
    });
}

// The owner's text as UTF-8, or null when it offers none, fails, or offers
// more than a report can carry (the rest is never read into the shell).
async function readSelectionText(source, mimetypes, limit, cancellable) {
    const type = preferredTextType(mimetypes);
    if (type === null)
        return null;
    const stream = await new Promise(resolve => {
        source.read_async(type, cancellable, (selectionSource, result) => {
            try {
                resolve(selectionSource.read_finish(result));
            } catch (error) {
                resolve(null);
            }
        });
    });
    if (!stream)
        return null;
    try {
        const chunks = [];
        let size = 0;
        for (;;) {
            // eslint-disable-next-line no-await-in-loop
            const bytes = (await readBytes(stream, cancellable)).toArray();
            if (bytes.length === 0)
                break;
            size += bytes.length;
            if (size > limit)
                return null;
            chunks.push(bytes);
        }
        const joined = new Uint8Array(size);
        let offset = 0;
        for (const chunk of chunks) {
            joined.set(chunk, offset);
            offset += chunk.length;
        }
        return new TextDecoder().decode(joined);
    } catch (error) {
        return null;
    } finally {
        stream.close_async(GLib.PRIORITY_DEFAULT, null, null);
    }
}

function loadFileText(path, cancellable) {
    const file = Gio.File.new_for_path(path);
    return new Promise(resolve => {
        file.load_contents_async(cancellable, (source, result) => {
            try {
                const [, bytes] = source.load_contents_finish(result);
                resolve(new TextDecoder().decode(bytes));
            } catch (error) {
                resolve(null);
            }
        });
    });
}

// The program keeps its token under the home directory it was started with.
function bridgeTokenPath() {
    const home = GLib.getenv('HOME') || GLib.get_home_dir();
    return GLib.build_filenamev([home, '.config', 'quillane', 'bridge.token']);
}

class ClipboardBridge {
    constructor() {
        this._cancellable = new Gio.Cancellable();
        this._uid = new Gio.Credentials().get_unix_user();
        this._session = new Soup.Session({timeout: BRIDGE_REQUEST_TIMEOUT_SECONDS});
        // Copies go to the program on this machine and never through a proxy.
        this._session.set_proxy_resolver(null);
        this._delays = new Set();
        // Reads in progress, each with the timer that gives it up.
        this._reading = new Map();
        this._reads = Promise.resolve();
        this._reporter = new BridgeReporter({
            readTokenFile: () => loadFileText(bridgeTokenPath(), this._cancellable),
            listenerIsOurs: () => this._listenerIsOurs(),
            send: (token, body) => this._send(token, body),
            delay: ms => new Promise(resolve => {
                const id = GLib.timeout_add(GLib.PRIORITY_DEFAULT, ms, () => {
                    this._delays.delete(id);
                    resolve();
                    return GLib.SOURCE_REMOVE;
                });
                this._delays.add(id);
            }),
            digest: text => GLib.compute_checksum_for_string(GLib.ChecksumType.SHA256, text, -1),
        });
        this._selection = global.display.get_selection();
        this._ownerChangedId = this._selection.connect('owner-changed',
            (_selection, type, source) => this._onOwnerChanged(type, source));
    }

    destroy() {
        this._selection.disconnect(this._ownerChangedId);
        this._reporter.stop();
        // A report waiting to be sent again is dropped with its timer.
        for (const id of this._delays)
            GLib.source_remove(id);
        this._delays.clear();
        for (const [cancellable, timer] of this._reading) {
            GLib.source_remove(timer);
            cancellable.cancel();
        }
        this._reading.clear();
        this._cancellable.cancel();
        this._session.abort();
        this._selection = null;
    }

    _onOwnerChanged(type, source) {
        // The owner clearing (its application exited) is no copy.
        if (type !== Meta.SelectionType.SELECTION_CLIPBOARD || !source)
            return;
        const mimetypes = source.get_mimetypes() ?? [];
        const ignore = mimetypes.includes(PASSWORD_HINT_TYPE);
        // The copying window is the focused one now, not once the text is read.
        const origin = describeWindow(global.display.focus_window);
        const reporter = this._reporter;
        // Offers are made in the order of the owner changes, whichever read
        // finishes first.
        const read = this._readOwnerText(source, mimetypes).catch(() => null);
        this._reads = Promise.all([this._reads, read]).then(([, text]) => {
            if (typeof text === 'string')
                reporter.offer({text, ...origin, ignore});
        }).catch(() => {});
    }

    _readOwnerText(source, mimetypes) {
        const cancellable = new Gio.Cancellable();
        const timer = GLib.timeout_add(GLib.PRIORITY_DEFAULT, SELECTION_READ_TIMEOUT_MS, () => {
            this._reading.delete(cancellable);
            cancellable.cancel();
            return GLib.SOURCE_REMOVE;
        });
        this._reading.set(cancellable, timer);
        return readSelectionText(source, mimetypes, BRIDGE_BODY_LIMIT, cancellable).finally(() => {
            if (this._reading.has(cancellable)) {
                GLib.source_remove(timer);
                this._reading.delete(cancellable);
            }
        });
    }

    async _listenerIsOurs() {
        const tables = await Promise.all([
            loadFileText('/proc/net/tcp', this._cancellable),
            loadFileText('/proc/net/tcp6', this._cancellable),
        ]);
        return portHeldOnlyBy(tables, BRIDGE_PORT, this._uid);
    }

    _send(token, body) {
        const message = Soup.Message.new('POST', BRIDGE_URL);
        message.request_headers.append('x-quillane-token', token);
        message.set_request_body_from_bytes('application/json', new GLib.Bytes(new TextEncoder().encode(body)));
        return new Promise((resolve, reject) => {
            this._session.send_and_read_async(message, GLib.PRIORITY_DEFAULT, this._cancellable,
                (session, result) => {
                    try {
                        session.send_and_read_finish(result);
                        resolve(message.get_status());
                    } catch (error) {
                        reject(error);
                    }
                });
        });
    }
}
