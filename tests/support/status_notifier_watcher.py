#!/usr/bin/env python3
"""A StatusNotifierWatcher for tests: it owns org.kde.StatusNotifierWatcher on
the session bus, accepts RegisterStatusNotifierItem as a desktop's tray host
does (a bus name with the standard object path, or an object path of the
caller), drops items whose owner leaves the bus, and prints one JSON line per
change to standard output:

    {"ready": true}
    {"registered": "<bus name><object path>", "sender": "<unique name>"}
    {"unregistered": "<bus name><object path>"}
"""

import json
import sys

from gi.repository import Gio, GLib

NAME = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"
ITEM_PATH = "/StatusNotifierItem"

XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg name="service" type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg name="service" type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""


def say(**line):
    sys.stdout.write(json.dumps(line) + "\n")
    sys.stdout.flush()


class Watcher:
    def __init__(self, bus):
        self.bus = bus
        self.items = {}  # entry -> name watch id
        info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
        bus.register_object(PATH, info, self.on_call, self.on_get_property, None)

    def emit(self, signal, entry):
        self.bus.emit_signal(None, PATH, NAME, signal, GLib.Variant("(s)", (entry,)))

    def on_call(self, bus, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierHost":
            invocation.return_value(None)
            return
        service = params.unpack()[0]
        if service.startswith("/"):
            bus_name, path = sender, service
        else:
            bus_name, path = service, ITEM_PATH
        # Like a real host, refuse a name nobody owns.
        try:
            bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
                          GLib.Variant("(s)", (bus_name,)), GLib.VariantType("(s)"), 0, 5000, None)
        except GLib.Error as error:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.InvalidArgs", error.message)
            return
        entry = bus_name + path
        if entry not in self.items:
            self.items[entry] = Gio.bus_watch_name_on_connection(
                bus, bus_name, Gio.BusNameWatcherFlags.NONE, None,
                lambda connection, name, entry=entry: self.drop(entry))
        invocation.return_value(None)
        self.emit("StatusNotifierItemRegistered", entry)
        say(registered=entry, sender=sender)

    def drop(self, entry):
        watch = self.items.pop(entry, None)
        if watch is not None:
            Gio.bus_unwatch_name(watch)
            self.emit("StatusNotifierItemUnregistered", entry)
            say(unregistered=entry)

    def on_get_property(self, bus, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", list(self.items))
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None


def main():
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    watcher = Watcher(bus)
    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE,
                                   lambda *args: say(ready=True), lambda *args: loop.quit())
    loop.run()
    del watcher


if __name__ == "__main__":
    main()
