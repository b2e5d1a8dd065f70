#!/usr/bin/env python3
"""Prints what a screen reader reads of one process's windows through AT-SPI, one accessible a
line: depth, role, name and description, separated by tabs (line breaks in a name or a
description as \\n).
Usage: atspi_tree.py PID [WINDOW-NAME [--focused | --text NAME | --press NAME]]
  (only the top-level windows of that name, when given)
  --focused     the role and name of the control that has the focus in that window
  --text NAME   the text (AT-SPI's text interface) of the accessible named NAME
  --press NAME  does the first action (a click) of the push button named NAME"""
import sys

import pyatspi


def line(text):
    return (text or "").replace("\n", "\\n")


def walk(node, depth, out):
    if node is None:
        return
    out.append(f"{depth}\t{node.getRoleName()}\t{line(node.name)}\t{line(node.description)}")
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), depth + 1, out)


def nodes(node):
    if node is None:
        return
    yield node
    for i in range(node.childCount):
        yield from nodes(node.getChildAtIndex(i))


def tops(pid, window):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.get_process_id() != pid:
            continue
        for i in range(app.childCount):
            top = app.getChildAtIndex(i)
            if window is None or (top is not None and top.name == window):
                yield top


def main():
    pid = int(sys.argv[1])
    window = sys.argv[2] if len(sys.argv) > 2 else None
    mode = sys.argv[3] if len(sys.argv) > 3 else None
    out = []
    for top in tops(pid, window):
        if mode is None:
            walk(top, 0, out)
            continue
        for node in nodes(top):
            # A container whose focus proxy has the focus reads as focused too: controls only.
            if mode == "--focused" and node.getState().contains(pyatspi.STATE_FOCUSED) \
                    and node.getRoleName() not in ("filler", "panel", "dialog", "frame"):
                out.append(f"{node.getRoleName()}\t{line(node.name)}")
            elif mode == "--text" and node.name == sys.argv[4]:
                text = node.queryText()
                out.append(line(text.getText(0, text.characterCount)))
            elif mode == "--press" and node.name == sys.argv[4] and node.getRoleName() == "push button":
                node.queryAction().doAction(0)
                out.append("pressed")
                break
    print("\n".join(out))
    return 0 if out else 1


if __name__ == "__main__":
    sys.exit(main())
