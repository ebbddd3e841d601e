// Who holds the bridge port. Any user of the machine can bind a free
// loopback port, so before a clipboard text leaves the shell the port is
// checked to be held by this user: a listener of another user, started while
// the program is not running, would otherwise receive every copy and the
// token with it.

const BRIDGE_PORT = 47821;

// The user ids of the sockets listening on `port`, read from the text of
// /proc/net/tcp or /proc/net/tcp6 (whatever the address: a socket bound to
// every address also takes connections to 127.0.0.1).
function listeningUids(procNetText, port) {
    const wantedPort = port.toString(16).toUpperCase().padStart(4, '0');
    const uids = [];
    for (const line of procNetText.split('\n').slice(1)) {
        const fields = line.trim().split(/\s+/);
        if (fields.length < 8)
            continue;
        const local = fields[1];
        const state = fields[3];
        if (state === '0A' && local.slice(local.lastIndexOf(':') + 1).toUpperCase() === wantedPort)
            uids.push(Number(fields[7]));
    }
    return uids;
}

// Whether the port is listened on, and by `uid` alone.
function portHeldOnlyBy(procNetTexts, port, uid) {
    const uids = procNetTexts.flatMap(text => listeningUids(text ?? '', port));
    return uids.length > 0 && uids.every(owner => owner === uid);
}
