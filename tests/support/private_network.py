"""Runs a command, or the calling test script itself, in a network namespace
of its own with only a loopback interface, and a folder of X sockets of its
own.

The bridge listens on a fixed port of 127.0.0.1, so every run of the program
on a machine competes for it; inside a private namespace a test has the port
to itself, and no report from another test on the machine reaches it.
An X server started with -displayfd takes the first display number whose
socket it can bind, and the abstract sockets it tries are private to the
network namespace: X servers in two namespaces take the same number, and each
replaces, then removes, the other's socket in the machine's /tmp/.X11-unix.
So the namespace gets a mount namespace too, with a fresh /tmp/.X11-unix.
Without the right to make namespaces it runs in the shared network as is,
unless QUILLANE_NEEDS_PRIVATE_NETWORK=1 says the caller runs beside others.

    python3 private_network.py COMMAND [ARG...]
"""

import fcntl
import os
import shutil
import socket
import struct
import subprocess
import sys

INSIDE = "QUILLANE_PRIVATE_NETWORK"
X_SOCKETS = "/tmp/.X11-unix"
X_SOCKETS_PRIVATE = "QUILLANE_PRIVATE_X_SOCKETS"
SIOCGIFFLAGS = 0x8913
SIOCSIFFLAGS = 0x8914
IFF_UP = 0x1


def _bring_loopback_up():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        request = struct.pack("16sh14x", b"lo", 0)
        flags = struct.unpack("16sh14x", fcntl.ioctl(s, SIOCGIFFLAGS, request))[1]
        fcntl.ioctl(s, SIOCSIFFLAGS, struct.pack("16sh14x", b"lo", flags | IFF_UP))


def _make_x_sockets_private():
    """Mounts a fresh folder over /tmp/.X11-unix, seen only in this mount
    namespace (unshare makes its mounts private); says whether it could."""
    if os.environ.get(X_SOCKETS_PRIVATE) == "1":
        return True
    try:
        os.makedirs(X_SOCKETS, mode=0o1777, exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777,size=1m", "quillane-x-sockets", X_SOCKETS],
                       check=True, capture_output=True, timeout=10)
    except (OSError, subprocess.SubprocessError):
        return False
    os.environ[X_SOCKETS_PRIVATE] = "1"
    return True


def _unshare_argv():
    unshare = shutil.which("unshare")
    if not unshare:
        return None
    argv = [unshare, "--net", "--mount"] + ([] if os.geteuid() == 0 else ["--map-root-user"])
    try:
        if subprocess.run(argv + ["true"], capture_output=True, timeout=10).returncode != 0:
            return None
    except (OSError, subprocess.TimeoutExpired):
        return None
    return argv


def enter(argv):
    """Replaces this process with `argv` run in a private network; returns
    only when already inside one, or when none can be made."""
    if os.environ.get(INSIDE) == "1":
        _bring_loopback_up()
        if not _make_x_sockets_private() and os.environ.get("QUILLANE_NEEDS_PRIVATE_NETWORK") == "1":
            sys.exit("private_network.py: no private folder of X sockets could be mounted, "
                     "and this test runs beside others")
        return
    unshare = _unshare_argv()
    if unshare is None:
        return
    os.environ[INSIDE] = "1"
    os.execv(unshare[0], unshare + ["--"] + argv)


def enter_for_this_script():
    """Re-runs the calling Python script in a private network."""
    enter([sys.executable, "-u", *sys.argv])


if __name__ == "__main__":
    command = sys.argv[1:]
    enter([sys.executable, os.path.abspath(__file__), *command])
    if os.environ.get(INSIDE) != "1" and os.environ.get("QUILLANE_NEEDS_PRIVATE_NETWORK") == "1":
        sys.exit("private_network.py: no network namespace could be made, and this test runs beside others")
    os.execvp(command[0], command)
