// The reporting side of the clipboard bridge: one report per new clipboard
// text, sent one after another to the program's loopback listener.
//
// This file touches nothing of the shell, the file system or the network:
// everything it needs comes in as functions, so it runs as it is under plain
// gjs in the tests. It is joined with the shell wiring and a format's own
// head and tail into the extension's single extension.js.

// A password manager marks its copies with this type; such a text is
// reported only so that the program records it without keeping it.
const PASSWORD_HINT_TYPE = 'x-kde-passwordManagerHint';

// The program generates 64 hexadecimal characters and refuses shorter tokens.
const BRIDGE_TOKEN_MIN_LENGTH = 32;

// The listener reads at most 64 KiB of one request, headers included; a
// larger body could not be read whole, so it is not sent at all.
const BRIDGE_BODY_LIMIT = 65536 - 2048;

// Reports waiting while one is on its way; older ones give way to newer.
const BRIDGE_QUEUE_LIMIT = 64;

// A listener that is there but does not answer (busy with another client)
// gets the same report again, after one second and then two.
const BRIDGE_SEND_ATTEMPTS = 3;
const BRIDGE_RETRY_DELAY_MS = 1000;

// The token as the listener compares it: the file's text trimmed, at least
// 32 characters of printable ASCII (anything else could not travel in a
// header unchanged). Gives null for a missing, short or unusable token.
function usableBridgeToken(fileText) {
    if (typeof fileText !== 'string')
        return null;
    const token = fileText.trim();
    if (token.length < BRIDGE_TOKEN_MIN_LENGTH || !/^[\x20-\x7e]+$/.test(token))
        return null;
    return token;
}

// The report's JSON body: the text with the application it was copied in.
function bridgeReportBody(report) {
    return JSON.stringify({
        text: report.text,
        source: report.source ?? '',
        windowTitle: report.windowTitle ?? '',
        ignore: report.ignore === true,
    });
}

// The window a text was copied in, described for a report: its GTK
// application id, or else its window class, and its title.
function describeWindow(window) {
    if (!window)
        return {source: '', windowTitle: ''};
    return {
        source: window.get_gtk_application_id?.() || window.get_wm_class?.() || '',
        windowTitle: window.get_title?.() || '',
    };
}

// Deduplicates and delivers reports. The shell announces the same text a
// second time when the application that owned it exits (it keeps a copy and
// takes the selection over), so a text equal to the previous one is not
// reported again, unless its first report never got through; then the first
// report is sent again as it was, password hint and application included.
//
// The previous text is kept only as a digest, so a copied password does not
// stay in the shell's memory.
//
// Dependencies, all asynchronous except `digest`:
//   readTokenFile() -> text of the token file, or null when it is missing
//   listenerIsOurs() -> whether the port is held by this user's program
//   send(token, body) -> the HTTP status of the listener's answer; throws
//     when there is no answer
//   delay(ms) -> resolves after that many milliseconds
//   digest(text) -> a fixed-length digest of the text
class BridgeReporter {
    constructor({readTokenFile, listenerIsOurs, send, delay, digest}) {
        this._readTokenFile = readTokenFile;
        this._listenerIsOurs = listenerIsOurs;
        this._send = send;
        this._delay = delay;
        this._digest = digest;
        this._last = null;
        this._queue = [];
        this._busy = false;
        this._stopped = false;
        this._idle = null;
    }

    // Takes one clipboard text with the window it was copied in and whether
    // a password manager marked it. Empty texts are not reported.
    offer({text, source = '', windowTitle = '', ignore = false}) {
        if (this._stopped || typeof text !== 'string' || text.length === 0)
            return;
        const digest = this._digest(text);
        let report = {text, source, windowTitle, ignore};
        if (this._last && this._last.digest === digest) {
            if (this._last.state !== 'failed')
                return;
            report = this._last.report;
        }
        const entry = {digest, report, state: 'pending'};
        this._last = entry;
        this._queue.push(entry);
        while (this._queue.length > BRIDGE_QUEUE_LIMIT)
            this._queue.shift().state = 'failed';
        this._pump();
    }

    // Sends nothing more; a report on its way finishes on its own.
    stop() {
        this._stopped = true;
        for (const entry of this._queue)
            entry.state = 'failed';
        this._queue = [];
        this._last = null;
    }

    // Resolves once every queued report has been answered or given up.
    whenIdle() {
        if (!this._busy)
            return Promise.resolve();
        this._idle ??= new Promise(resolve => {
            this._resolveIdle = resolve;
        });
        return this._idle;
    }

    async _pump() {
        if (this._busy)
            return;
        this._busy = true;
        try {
            while (this._queue.length > 0 && !this._stopped) {
                const entry = this._queue.shift();
                // eslint-disable-next-line no-await-in-loop
                const delivered = await this._deliver(entry.report);
                entry.state = delivered ? 'delivered' : 'failed';
            }
        } finally {
            this._busy = false;
            if (this._idle) {
                this._idle = null;
                this._resolveIdle();
            }
        }
    }

    // Sends one report; true when the listener accepted it. Nothing is sent
    // without a usable token or to a port held by another user. A refused
    // report makes the token file be read once more: the program may have
    // replaced a token that was too short.
    async _deliver(report) {
        try {
            const body = bridgeReportBody(report);
            if (new TextEncoder().encode(body).length > BRIDGE_BODY_LIMIT)
                return false;
            const token = usableBridgeToken(await this._readTokenFile());
            if (token === null || !(await this._listenerIsOurs()))
                return false;
            const status = await this._sendAnswered(token, body);
            if (status !== 401)
                return status === 200;
            const fresh = usableBridgeToken(await this._readTokenFile());
            if (fresh === null || fresh === token || this._stopped)
                return false;
            return await this._sendAnswered(fresh, body) === 200;
        } catch (error) {
            // The program went away, or never answered.
            return false;
        }
    }

    async _sendAnswered(token, body) {
        for (let attempt = 1; ; attempt++) {
            try {
                // eslint-disable-next-line no-await-in-loop
                return await this._send(token, body);
            } catch (error) {
                if (attempt >= BRIDGE_SEND_ATTEMPTS || this._stopped)
                    throw error;
            }
            // eslint-disable-next-line no-await-in-loop
            await this._delay(BRIDGE_RETRY_DELAY_MS * attempt);
        }
    }
}
