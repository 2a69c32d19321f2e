#!/usr/bin/python3
# A GTK program that copies its first argument, says "ready" and quits at once: on the way out
# GTK hands the clipboard to the desktop's clipboard manager, if there is one. With "--stay" it
# keeps the copy until it is ended.
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gdk, Gtk  # noqa: E402

clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
clipboard.set_text(sys.argv[1], -1)
clipboard.set_can_store(None)
sys.stdout.write("ready\n")
sys.stdout.flush()
if "--stay" not in sys.argv[2:]:
    GLib.idle_add(Gtk.main_quit)
Gtk.main()
