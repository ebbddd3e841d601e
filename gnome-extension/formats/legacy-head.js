// GNOME Shell 43 and 44: an extension script with init(), enable() and
// disable(), reaching the libraries through imports.gi.
'use strict';

imports.gi.versions.Soup = '3.0';
const {GLib, Gio, Meta, Soup} = imports.gi;
