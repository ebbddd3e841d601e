// The clipboard bridge's own logic under plain gjs: the report body, the
// token rules, deduplication of the shell's re-announcements, the token
// re-read after a refusal, and who may hold the port. Joined after the
// sources it tests, like the extension itself.

const {GLib} = imports.gi;

const TOKEN = 'a'.repeat(64);
const OTHER_TOKEN = 'b'.repeat(64);

// A listener and token file under the test's control.
function fakeBridge({token = TOKEN, ours = true, statuses = [], sendDelay = 0} = {}) {
    const bridge = {
        tokenFile: token,
        ours,
        statuses: [...statuses],
        sent: [],
        reads: 0,
        delays: [],
        inFlight: 0,
        mostInFlight: 0,
    };
    bridge.reporter = new BridgeReporter({
        readTokenFile: async () => {
            bridge.reads++;
            return bridge.tokenFile;
        },
        listenerIsOurs: async () => bridge.ours,
        send: (sentToken, body) => {
            bridge.inFlight++;
            bridge.mostInFlight = Math.max(bridge.mostInFlight, bridge.inFlight);
            bridge.sent.push({token: sentToken, report: JSON.parse(body)});
            const status = bridge.statuses.length > 0 ? bridge.statuses.shift() : 200;
            return new Promise((resolve, reject) => {
                const settle = () => {
                    bridge.inFlight--;
                    if (status instanceof Error)
                        reject(status);
                    else
                        resolve(status);
                };
                if (sendDelay > 0)
                    GLib.timeout_add(GLib.PRIORITY_DEFAULT, sendDelay, () => {
                        settle();
                        return GLib.SOURCE_REMOVE;
                    });
                else
                    settle();
            });
        },
        delay: async ms => {
            bridge.delays.push(ms);
        },
        digest: text => GLib.compute_checksum_for_string(GLib.ChecksumType.SHA256, text, -1),
    });
    bridge.texts = () => bridge.sent.map(s => s.report.text);
    return bridge;
}

function assertEqual(actual, expected, what) {
    const a = JSON.stringify(actual);
    const e = JSON.stringify(expected);
    if (a !== e)
        throw new Error(`${what}: expected ${e}, got ${a}`);
}

const tests = {
    'the body carries exactly the four members the listener reads'() {
        assertEqual(JSON.parse(bridgeReportBody({text: 'hi "there"\n', source: 'org.example.App', windowTitle: 'T'})),
            {text: 'hi "there"\n', source: 'org.example.App', windowTitle: 'T', ignore: false}, 'body');
        assertEqual(JSON.parse(bridgeReportBody({text: 'x', ignore: 'yes'})),
            {text: 'x', source: '', windowTitle: '', ignore: false}, 'only true ignores');
        assertEqual(JSON.parse(bridgeReportBody({text: 'x', ignore: true})).ignore, true, 'ignore');
    },

    'the token is the trimmed file text of at least 32 printable characters'() {
        const cases = [
            [null, null],
            ['', null],
            ['x'.repeat(31), null],
            [`  ${'x'.repeat(31)}\n`, null],
            ['x'.repeat(32), 'x'.repeat(32)],
            [`${TOKEN}\n`, TOKEN],
            [`\t${TOKEN} \r\n`, TOKEN],
            [`${'x'.repeat(20)}\r\nX-Other: ${'y'.repeat(20)}`, null],
            [`${'x'.repeat(32)}\u00e9`, null],
            [`${'x'.repeat(16)} ${'y'.repeat(16)}`, `${'x'.repeat(16)} ${'y'.repeat(16)}`],
        ];
        for (const [file, token] of cases)
            assertEqual(usableBridgeToken(file), token, `token of ${JSON.stringify(file)}`);
    },

    'the source is the GTK application id, else the window class'() {
        const win = (appId, wmClass, title) => ({
            get_gtk_application_id: () => appId,
            get_wm_class: () => wmClass,
            get_title: () => title,
        });
        assertEqual(describeWindow(win('org.gnome.TextEditor', 'gnome-text-editor', 'notes.txt')),
            {source: 'org.gnome.TextEditor', windowTitle: 'notes.txt'}, 'with an application id');
        assertEqual(describeWindow(win(null, 'Firefox', null)), {source: 'Firefox', windowTitle: ''}, 'class only');
        assertEqual(describeWindow(win(null, null, 'x')), {source: '', windowTitle: 'x'}, 'neither');
        assertEqual(describeWindow(null), {source: '', windowTitle: ''}, 'no focused window');
    },

    'the text is read as UTF-8 text, in order of preference'() {
        const cases = [
            [['text/plain', 'UTF8_STRING', 'text/plain;charset=utf-8'], 'text/plain;charset=utf-8'],
            [['TEXT', 'UTF8_STRING', 'text/plain'], 'UTF8_STRING'],
            [['x-kde-passwordManagerHint', 'text/plain'], 'text/plain'],
            [['image/png', 'STRING', ' text/plain'], null],
            [[], null],
        ];
        for (const [types, expected] of cases)
            assertEqual(preferredTextType(types), expected, `text type of ${types}`);
    },

    async 'each new text is reported once, in the order copied'() {
        const bridge = fakeBridge({sendDelay: 5});
        for (const text of ['one', 'one', 'two', 'one', 'three', 'three'])
            bridge.reporter.offer({text, source: 'org.example.App', windowTitle: 'w'});
        bridge.reporter.offer({text: ''});
        await bridge.reporter.whenIdle();
        assertEqual(bridge.texts(), ['one', 'two', 'one', 'three'], 'reports');
        assertEqual(bridge.mostInFlight, 1, 'reports in flight at once');
        assertEqual(bridge.sent[0], {token: TOKEN, report: {text: 'one', source: 'org.example.App', windowTitle: 'w', ignore: false}}, 'first');
    },

    async 'the re-announcement after the owner exits is not reported, hint or not'() {
        const bridge = fakeBridge();
        bridge.reporter.offer({text: 'hunter2', source: 'org.keepassxc.KeePassXC', ignore: true});
        await bridge.reporter.whenIdle();
        // The shell's own copy offers only the text, without the hint.
        bridge.reporter.offer({text: 'hunter2', source: 'org.gnome.Terminal', ignore: false});
        await bridge.reporter.whenIdle();
        assertEqual(bridge.sent.map(s => s.report), [{text: 'hunter2', source: 'org.keepassxc.KeePassXC', windowTitle: '', ignore: true}], 'reports');
    },

    async 'nothing is sent while the token file is missing; the first report is sent once it is there'() {
        const bridge = fakeBridge({token: null});
        bridge.reporter.offer({text: 'hunter2', source: 'org.keepassxc.KeePassXC', ignore: true});
        await bridge.reporter.whenIdle();
        assertEqual(bridge.sent, [], 'sent without a token');
        bridge.tokenFile = 'short';
        bridge.reporter.offer({text: 'hunter2', source: 'org.gnome.Terminal'});
        await bridge.reporter.whenIdle();
        assertEqual(bridge.sent, [], 'sent with a short token');
        bridge.tokenFile = TOKEN;
        bridge.reporter.offer({text: 'hunter2', source: 'org.gnome.Terminal'});
        await bridge.reporter.whenIdle();
        assertEqual(bridge.sent.map(s => s.report), [{text: 'hunter2', source: 'org.keepassxc.KeePassXC', windowTitle: '', ignore: true}],
            'the first report, hint kept');
    },

    async 'a refused report re-reads the token once'() {
        // A fresh token: sent again with it.
        let bridge = fakeBridge({statuses: [401, 200]});
        bridge.reporter.offer({text: 'a'});
        await Promise.resolve();
        bridge.tokenFile = OTHER_TOKEN;
        await bridge.reporter.whenIdle();
        assertEqual(bridge.sent.map(s => s.token), [TOKEN, OTHER_TOKEN], 'tokens sent');
        assertEqual(bridge.reads, 2, 'token reads');
        bridge.reporter.offer({text: 'a'});
        await bridge.reporter.whenIdle();
        assertEqual(bridge.sent.length, 2, 'delivered, so not sent again');

        // The same token again: given up without another attempt.
        bridge = fakeBridge({statuses: [401]});
        bridge.reporter.offer({text: 'b'});
        await bridge.reporter.whenIdle();
        assertEqual([bridge.sent.length, bridge.reads], [1, 2], 'sends and reads with an unchanged token');

        // Refused twice: one re-read only.
        bridge = fakeBridge({statuses: [401, 401, 200]});
        bridge.reporter.offer({text: 'c'});
        await Promise.resolve();
        bridge.tokenFile = OTHER_TOKEN;
        await bridge.reporter.whenIdle();
        assertEqual([bridge.sent.length, bridge.reads], [2, 2], 'sends and reads refused twice');
        // Not delivered, so the re-announcement tries again.
        bridge.reporter.offer({text: 'c'});
        await bridge.reporter.whenIdle();
        assertEqual(bridge.sent.length, 3, 'sent again on re-announcement');
    },

    async 'an unanswered report is sent again twice; a port of another user or an oversized text gets nothing'() {
        const unanswered = () => new Error('Socket I/O timed out');
        let bridge = fakeBridge({statuses: [unanswered(), unanswered(), 200, unanswered(), unanswered(), unanswered()]});
        bridge.reporter.offer({text: 'a'});
        bridge.reporter.offer({text: 'b'});
        await bridge.reporter.whenIdle();
        assertEqual(bridge.texts(), ['a', 'a', 'a', 'b', 'b', 'b'], 'attempts');
        assertEqual(bridge.delays, [1000, 2000, 1000, 2000], 'waits between attempts');
        // 'b' never got through, so its re-announcement is sent; a failure
        // does not stop the queue.
        bridge.reporter.offer({text: 'b'});
        bridge.reporter.offer({text: 'c'});
        await bridge.reporter.whenIdle();
        assertEqual(bridge.texts().slice(6), ['b', 'c'], 'after the failure');

        bridge = fakeBridge({ours: false});
        bridge.reporter.offer({text: 'a'});
        await bridge.reporter.whenIdle();
        assertEqual(bridge.sent, [], 'sent to another user');

        bridge = fakeBridge();
        bridge.reporter.offer({text: '\u00e9'.repeat(40000)});
        bridge.reporter.offer({text: 'x'.repeat(60000)});
        await bridge.reporter.whenIdle();
        assertEqual(bridge.texts().map(t => t.length), [60000], 'only what the listener can read whole');
    },

    async 'a stopped reporter sends nothing'() {
        const bridge = fakeBridge({sendDelay: 5});
        bridge.reporter.offer({text: 'a'});
        bridge.reporter.offer({text: 'b'});
        bridge.reporter.stop();
        bridge.reporter.offer({text: 'c'});
        await bridge.reporter.whenIdle();
        assertEqual(bridge.texts(), ['a'], 'only the report already on its way');
    },

    'the port must be listened on, and only by this user'() {
        const header = '  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n';
        const line = (local, state, uid) =>
            `   0: ${local} 00000000:0000 ${state} 00000000:00000000 00:00000000 00000000  ${uid}        0 4242 1 0000000000000000 100 0 0 10 0\n`;
        const ours = header + line('0100007F:BACD', '0A', 1000) + line('0100007F:1F90', '0A', 0);
        const connected = header + line('0100007F:BACD', '01', 0);
        const wildcard = header + line('00000000:BACD', '0A', 1001);
        const v6 = header + line('00000000000000000000000000000000:BACD', '0A', 1001);
        assertEqual(listeningUids(ours, 47821), [1000], 'uids');
        const cases = [
            [[ours, ''], true],
            [[ours, null], true],
            [[connected, ''], false],
            [['', ''], false],
            [[ours, v6], false],
            [[ours + line('00000000:BACD', '0A', 1001).trim(), ''], false],
            [[wildcard, ''], false],
        ];
        for (const [tables, expected] of cases)
            assertEqual(portHeldOnlyBy(tables, 47821, 1000), expected, `held by 1000 in ${JSON.stringify(tables)}`);
    },
};

const loop = new GLib.MainLoop(null, false);
let passed = 0;
let failed = 0;
(async () => {
    for (const [name, test] of Object.entries(tests)) {
        try {
            // eslint-disable-next-line no-await-in-loop
            await test();
            passed++;
            print(`ok - ${name}`);
        } catch (error) {
            failed++;
            print(`FAILED - ${name}: ${error.message}`);
        }
    }
    print(`${passed} passed, ${failed} failed`);
    loop.quit();
})();
loop.run();
imports.system.exit(failed > 0 ? 1 : 0);
