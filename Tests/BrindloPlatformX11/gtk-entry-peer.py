#!/usr/bin/python3
# A GTK text entry for the paste tests, reporting on stdout as HotKeyPastePeer's line edit does:
# "window <id>", "active" on each activation, "text:<text>" on each change.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import GdkX11, Gtk  # noqa: E402


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


window = Gtk.Window(title=sys.argv[1] if len(sys.argv) > 1 else "gtk-entry")
window.set_default_size(300, 40)
entry = Gtk.Entry()
window.add(entry)
window.connect("destroy", Gtk.main_quit)
entry.connect("changed", lambda e: say("text:" + e.get_text()))
window.connect("notify::is-active", lambda w, _: w.is_active() and say("active"))
window.show_all()
gdk_window = window.get_window()
if isinstance(gdk_window, GdkX11.X11Window):
    say("window %d" % gdk_window.get_xid())
Gtk.main()
