#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
# The one setting of the desktop portal that the application reads, for the X
# session of tools/ui-session: org.freedesktop.appearance color-scheme (0 no
# preference, 1 dark, 2 light), answered as the portal does, a variant in a variant.
#   session-portal.py SCHEME
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

scheme = int(sys.argv[1])
DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)


class Settings(dbus.service.Object):
    @dbus.service.method("org.freedesktop.portal.Settings", in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        if namespace == "org.freedesktop.appearance" and key == "color-scheme":
            return dbus.UInt32(scheme, variant_level=2)
        raise dbus.exceptions.DBusException("no such setting", name="org.freedesktop.portal.Error.NotFound")


Settings(bus, "/org/freedesktop/portal/desktop")
GLib.MainLoop().run()
