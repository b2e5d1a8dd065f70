#!/usr/bin/env python3
"""Prints what a screen reader reads of one process's windows through AT-SPI, one accessible a
line: depth, role, name and description, separated by tabs (a description's line breaks as \\n).
Usage: atspi_tree.py PID [WINDOW-NAME]   (only the top-level windows of that name, when given)"""
import sys

import pyatspi


def walk(node, depth, out):
    if node is None:
        return
    description = (node.description or "").replace("\n", "\\n")
    out.append(f"{depth}\t{node.getRoleName()}\t{node.name or ''}\t{description}")
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), depth + 1, out)


def main():
    pid = int(sys.argv[1])
    window = sys.argv[2] if len(sys.argv) > 2 else None
    desktop = pyatspi.Registry.getDesktop(0)
    out = []
    for app in desktop:
        if app is None or app.get_process_id() != pid:
            continue
        for i in range(app.childCount):
            top = app.getChildAtIndex(i)
            if window is None or (top is not None and top.name == window):
                walk(top, 0, out)
    print("\n".join(out))
    return 0 if out else 1


if __name__ == "__main__":
    sys.exit(main())
