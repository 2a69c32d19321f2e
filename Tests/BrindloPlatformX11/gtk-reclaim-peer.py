#!/usr/bin/python3
# A GTK program that copies PLAIN, says "ready" and DELAY_MS later copies CONCEALED from the same
# window, marked for password managers, as a password field's copy does; it answers every request
# from its newest copy. Keeps the copy until it is ended.
#
#   gtk-reclaim-peer.py PLAIN CONCEALED DELAY_MS
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gdk, Gtk  # noqa: E402

plain, concealed, delay = sys.argv[1], sys.argv[2], int(sys.argv[3])
clipboard = Gdk.Atom.intern("CLIPBOARD", False)
hint = Gdk.Atom.intern("x-kde-passwordManagerHint", False)
copy = {"text": plain}

# GtkSelection, as GtkClipboard uses it: one window answers for whatever it owns now.
owner = Gtk.Invisible()
for target in ("UTF8_STRING", "text/plain", "text/plain;charset=utf-8", "STRING"):
    Gtk.selection_add_target(owner, clipboard, Gdk.Atom.intern(target, False), 1)


def answer(widget, data, info, time):
    if data.get_target() == hint:
        data.set(hint, 8, b"secret")
    else:
        data.set_text(copy["text"], -1)


def copy_concealed():
    copy["text"] = concealed
    Gtk.selection_add_target(owner, clipboard, hint, 2)
    Gtk.selection_owner_set(owner, clipboard, Gdk.CURRENT_TIME)
    return False


owner.connect("selection-get", answer)
Gtk.selection_owner_set(owner, clipboard, Gdk.CURRENT_TIME)
sys.stdout.write("ready\n")
sys.stdout.flush()
GLib.timeout_add(delay, copy_concealed)
Gtk.main()
