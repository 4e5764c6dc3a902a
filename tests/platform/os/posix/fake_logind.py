#!/usr/bin/python3
# A stand-in for systemd-logind's Inhibit on the bus of DBUS_SYSTEM_BUS_ADDRESS: each call
# gets the write end of a pipe, as from logind, and the log says when the caller closed it.
# Usage: fake_logind.py LOG [--hang]   (--hang: never answers, as a logind that hangs)
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

log_path = sys.argv[1]
hang = "--hang" in sys.argv[2:]


def log(line):
    with open(log_path, "a", encoding="utf-8") as f:
        f.write(line + "\n")


class Manager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.login1.Manager", in_signature="ssss", out_signature="h",
                         async_callbacks=("reply", "error"))
    def Inhibit(self, what, who, why, mode, reply, error):
        log(f"inhibit {what} {who} {why} {mode}")
        if hang:
            return
        read_end, write_end = os.pipe()

        def released(fd, _condition):
            log("released")
            os.close(fd)
            return False

        GLib.io_add_watch(read_end, GLib.IO_HUP | GLib.IO_ERR, released)
        reply(dbus.types.UnixFd(write_end))
        os.close(write_end)


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SystemBus()
name = dbus.service.BusName("org.freedesktop.login1", bus)
Manager(bus, "/org/freedesktop/login1")
log("ready")
GLib.MainLoop().run()
