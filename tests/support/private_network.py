"""Runs a command, or the calling test script itself, in a network namespace
of its own with only a loopback interface.

The bridge listens on a fixed port of 127.0.0.1, so every run of the program
on a machine competes for it; inside a private namespace a test has the port
to itself, and no report from another test on the machine reaches it.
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
SIOCGIFFLAGS = 0x8913
SIOCSIFFLAGS = 0x8914
IFF_UP = 0x1


def _bring_loopback_up():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        request = struct.pack("16sh14x", b"lo", 0)
        flags = struct.unpack("16sh14x", fcntl.ioctl(s, SIOCGIFFLAGS, request))[1]
        fcntl.ioctl(s, SIOCSIFFLAGS, struct.pack("16sh14x", b"lo", flags | IFF_UP))


def _unshare_argv():
    unshare = shutil.which("unshare")
    if not unshare:
        return None
    argv = [unshare, "--net"] + ([] if os.geteuid() == 0 else ["--map-root-user"])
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
