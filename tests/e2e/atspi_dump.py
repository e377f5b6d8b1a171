#!/usr/bin/python3
"""Prints, for every top-level window of the accessible applications, its role and name, then the
names of its labels and push buttons, one "role<TAB>name" a line. Used to read a message box."""
import sys

import pyatspi


def walk(node, depth=0):
    try:
        role = node.getRoleName()
        name = node.name or ""
    except Exception:  # an object that went away while we read it
        return
    if depth == 0 or role in ("label", "push button", "text", "alert", "dialog", "frame"):
        text = name
        if role in ("label", "text") and not text:
            try:
                t = node.queryText()
                text = t.getText(0, -1)
            except Exception:
                pass
        print(f"{role}\t{text}")
    for i in range(min(node.childCount, 200)):
        walk(node.getChildAtIndex(i), depth + 1)


desktop = pyatspi.Registry.getDesktop(0)
for a in range(desktop.childCount):
    app = desktop.getChildAtIndex(a)
    if app is None:
        continue
    for w in range(app.childCount):
        walk(app.getChildAtIndex(w))
sys.stdout.flush()
