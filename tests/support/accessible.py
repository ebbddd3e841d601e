"""The program's window as assistive technology sees it: an accessibility bus
in the test's own session, and the page's controls found by role and name
and used the way a screen reader or a switch user would (press a button,
focus a field). Keys and text still go through the X server (xdotool).

The program is started with the accessibility bridge on (NO_AT_BRIDGE and
GTK_A11Y removed from its environment); everything else stays isolated.
"""

import os
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from desktop import wait_until  # noqa: E402

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def accessible_env(env):
    """The environment for a program whose controls the test reads."""
    env = dict(env)
    env.pop("NO_AT_BRIDGE", None)
    env.pop("GTK_A11Y", None)
    return env


def start_bus(processes, env):
    """Starts the accessibility bus of this session (once per test)."""
    processes.start([BUS_LAUNCHER, "--launch-immediately"], env=accessible_env(env))
    os.environ.pop("NO_AT_BRIDGE", None)
    wait_until(lambda: Atspi.get_desktop(0) is not None, message="the accessibility bus")


def _walk(node, depth=0):
    if node is None or depth > 60:
        return
    yield node
    try:
        count = node.get_child_count()
    except Exception:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except Exception:
            continue
        yield from _walk(child, depth + 1)


def _label(node):
    try:
        return node.get_role_name(), node.get_name() or ""
    except Exception:
        return None, ""


class Page:
    """The page inside the program's window, found through the accessibility bus."""

    def __init__(self, application="quillane-desktop"):
        self.application = application

    def _document(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and _label(app)[1] == self.application:
                for node in _walk(app):
                    if _label(node)[0] == "document web":
                        return node
        return None

    def find_all(self, role=None, name=None, contains=None):
        document = self._document()
        found = []
        for node in _walk(document):
            node_role, node_name = _label(node)
            if role and node_role != role:
                continue
            if name is not None and node_name != name:
                continue
            if contains is not None and contains not in node_name:
                continue
            if _showing(node):
                found.append(node)
        return found

    def find(self, role=None, name=None, contains=None, timeout=15.0):
        return wait_until(lambda: (self.find_all(role, name, contains) or [None])[0], timeout=timeout,
                          message=f"{role or 'a control'} {name or contains!r}")

    def text(self):
        """Every text the page shows, one per line, in document order: the
        text of each element, or the accessible name of one without text of
        its own (a button, an alert)."""
        lines = []
        for node in _walk(self._document()):
            if not _showing(node):
                continue
            try:
                text = node.get_text_iface()
                value = text.get_text(0, text.get_character_count()) if text is not None else node.get_name()
                if value and value.strip():
                    lines.append(value.replace("\ufffc", "").strip())
            except Exception:
                continue
        return "\n".join(line for line in lines if line)

    def wait_for_text(self, wanted, timeout=15.0):
        return wait_until(lambda: wanted in self.text(), timeout=timeout, message=f"the page to show {wanted!r}")

    def press(self, role, name, timeout=15.0):
        """Presses a button (its default action), as assistive technology does."""
        node = wait_until(lambda: next((n for n in self.find_all(role, name) if _enabled(n)), None),
                          timeout=timeout, message=f"{role} {name!r} enabled")
        action = node.get_action_iface()
        action.do_action(0)
        return node

    def focus(self, role, name, timeout=15.0):
        node = self.find(role, name, timeout=timeout)
        node.get_component_iface().grab_focus()
        wait_until(lambda: node.get_state_set().contains(Atspi.StateType.FOCUSED), message=f"{name!r} focused")
        return node


def _showing(node):
    try:
        return node.get_state_set().contains(Atspi.StateType.SHOWING)
    except Exception:
        return False


def _enabled(node):
    try:
        return node.get_state_set().contains(Atspi.StateType.ENABLED)
    except Exception:
        return False


def settle(seconds=0.1):
    time.sleep(seconds)
