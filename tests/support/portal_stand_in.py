#!/usr/bin/env python3
"""A stand-in for the desktop portal's GlobalShortcuts interface, for tests.
It owns org.freedesktop.portal.Desktop on the session bus and serves
/org/freedesktop/portal/desktop as the portal does: CreateSession and
BindShortcuts return a Request object path (foretold from the caller's
handle_token) and answer later with that Request's Response signal; the
session gets a Session object; Activated and Deactivated are sent to the
session's owner on request.

Options choose the answers: --create-response N and --bind-response N (0
granted, 1 the user declined, 2 ended another way), --bind-error (the call
itself fails), --no-shortcuts (the object lacks the interface, as a portal
without a GlobalShortcuts backend).

Standard output, one JSON line each:
    {"ready": true}
    {"call": "CreateSession", "sender": ..., "options": {...}}
    {"call": "BindShortcuts", "session": ..., "shortcuts": [[id, {...}]], "parent": ..., "options": {...}}
    {"sent": "Activated" | "Deactivated", "id": ...}
Standard input, one command a line: "activate ID", "deactivate ID".
"""

import argparse
import json
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.portal.GlobalShortcuts"

SHORTCUTS_XML = """
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/><arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/><arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/><arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" name="session_handle" direction="in"/><arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/><arg type="t" name="timestamp"/>
      <arg type="a{sv}" name="options"/>
    </signal>
    <signal name="Deactivated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/><arg type="t" name="timestamp"/>
      <arg type="a{sv}" name="options"/>
    </signal>
    <signal name="ShortcutsChanged">
      <arg type="o" name="session_handle"/><arg type="a(sa{sv})" name="shortcuts"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""
# Another portal interface, so that the object exists without shortcuts.
OTHER_XML = """
<node>
  <interface name="org.freedesktop.portal.OpenURI">
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""
REQUEST_XML = """
<node>
  <interface name="org.freedesktop.portal.Request"><method name="Close"/>
    <signal name="Response"><arg type="u" name="response"/><arg type="a{sv}" name="results"/></signal>
  </interface>
</node>
"""
SESSION_XML = """
<node>
  <interface name="org.freedesktop.portal.Session"><method name="Close"/>
    <signal name="Closed"><arg type="a{sv}" name="details"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""


def say(**line):
    sys.stdout.write(json.dumps(line) + "\n")
    sys.stdout.flush()


def plain(value):
    """A GVariant's content as JSON-friendly Python values."""
    return json.loads(json.dumps(value, default=str))


class Portal:
    def __init__(self, bus, args):
        self.bus = bus
        self.args = args
        self.sessions = {}  # session path -> owner's unique name
        self.objects = []
        xml = OTHER_XML if args.no_shortcuts else SHORTCUTS_XML
        info = Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]
        bus.register_object(PATH, info, self.on_call, self.on_property, None)
        self.request_info = Gio.DBusNodeInfo.new_for_xml(REQUEST_XML).interfaces[0]
        self.session_info = Gio.DBusNodeInfo.new_for_xml(SESSION_XML).interfaces[0]

    def on_property(self, bus, sender, path, interface, name):
        return GLib.Variant("u", 1)

    @staticmethod
    def sender_element(sender):
        return sender.lstrip(":").replace(".", "_")

    def respond_later(self, path, sender, code, results):
        object_id = self.bus.register_object(path, self.request_info, lambda *a: a[-1].return_value(None), None, None)

        def respond():
            self.bus.emit_signal(sender, path, "org.freedesktop.portal.Request", "Response",
                                 GLib.Variant("(ua{sv})", (code, results)))
            self.bus.unregister_object(object_id)
            return False

        GLib.timeout_add(20, respond)

    def on_call(self, bus, sender, path, interface, method, params, invocation):
        if method == "CreateSession":
            options = params.unpack()[0]
            say(call="CreateSession", sender=sender, options=plain(options))
            element = self.sender_element(sender)
            request = f"{PATH}/request/{element}/{options.get('handle_token', 'r')}"
            session = f"{PATH}/session/{element}/{options.get('session_handle_token', 's')}"
            invocation.return_value(GLib.Variant("(o)", (request,)))
            results = {}
            if self.args.create_response == 0:
                self.objects.append(bus.register_object(session, self.session_info,
                                                        lambda *a: a[-1].return_value(None),
                                                        lambda *a: GLib.Variant("u", 1), None))
                self.sessions[session] = sender
                results["session_handle"] = GLib.Variant("s", session)
            self.respond_later(request, sender, self.args.create_response, results)
        elif method == "BindShortcuts":
            session, shortcuts, parent, options = params.unpack()
            say(call="BindShortcuts", session=session, shortcuts=plain(shortcuts), parent=parent, options=plain(options))
            if self.args.bind_error or session not in self.sessions:
                invocation.return_dbus_error("org.freedesktop.portal.Error.InvalidArgument", "not bound")
                return
            request = f"{PATH}/request/{self.sender_element(sender)}/{options.get('handle_token', 'r')}"
            invocation.return_value(GLib.Variant("(o)", (request,)))
            bound = [(shortcut_id, {"description": GLib.Variant("s", props.get("description", "")),
                                    "trigger_description": GLib.Variant("s", "Press Ctrl+Shift+V")})
                     for shortcut_id, props in shortcuts]
            results = {"shortcuts": GLib.Variant("a(sa{sv})", bound)} if self.args.bind_response == 0 else {}
            self.respond_later(request, sender, self.args.bind_response, results)
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def send(self, signal, shortcut_id):
        # Sent as the portal does, to the owner of each session (to every
        # session the stand-in knows, granted or not, when it was told to).
        for session, owner in self.sessions.items():
            self.bus.emit_signal(owner, PATH, IFACE, signal,
                                 GLib.Variant("(osta{sv})", (session, shortcut_id, 0, {})))
        if not self.sessions and self.args.rogue_sender:
            # No session was made: send one naming a made-up session, as a
            # misbehaving portal might; the program must ignore it.
            self.bus.emit_signal(None, PATH, IFACE, signal,
                                 GLib.Variant("(osta{sv})", (f"{PATH}/session/x/none", shortcut_id, 0, {})))
        say(sent=signal, id=shortcut_id)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--create-response", type=int, default=0)
    parser.add_argument("--bind-response", type=int, default=0)
    parser.add_argument("--bind-error", action="store_true")
    parser.add_argument("--no-shortcuts", action="store_true")
    parser.add_argument("--rogue-sender", action="store_true")
    args = parser.parse_args()
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    portal = Portal(bus, args)

    def on_line(channel, condition):
        line = channel.readline()
        if not line:
            loop.quit()
            return False
        words = line.split()
        if len(words) == 2 and words[0] in ("activate", "deactivate"):
            portal.send("Activated" if words[0] == "activate" else "Deactivated", words[1])
        return True

    channel = GLib.IOChannel.unix_new(sys.stdin.fileno())
    GLib.io_add_watch(channel, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP, on_line)
    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE,
                                   lambda *a: say(ready=True), lambda *a: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
