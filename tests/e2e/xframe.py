#!/usr/bin/python3
"""Prints the outer frame of a client window as the X server has it: the geometry of its top-level
ancestor (the window manager's frame, or the window itself without one) as "X Y WIDTH HEIGHT",
then the decorations the window manager reports (_NET_FRAME_EXTENTS: left right top bottom)."""
import sys

from Xlib import X, display

d = display.Display()
root = d.screen().root
window = d.create_resource_object("window", int(sys.argv[1], 0))
frame = window
while True:
    parent = frame.query_tree().parent
    if parent.id == root.id:
        break
    frame = parent
g = frame.get_geometry()
origin = frame.translate_coords(root, 0, 0)
print(-origin.x, -origin.y, g.width + 2 * g.border_width, g.height + 2 * g.border_width)
extents = window.get_full_property(d.intern_atom("_NET_FRAME_EXTENTS"), X.AnyPropertyType)
print(*(extents.value if extents else [0, 0, 0, 0]))
