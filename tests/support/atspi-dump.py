#!/usr/bin/python3
# Prints what a screen reader finds of one application over AT-SPI: one line per accessible
# object, "role|name|description", indented by its depth. Waits (at most the given seconds) until
# the application named in the first argument is on the desktop with at least one window, and
# until every name given after it is seen. Exit 3 when the application never appears.
import sys
import time

import pyatspi


def walk(node, depth, out):
    try:
        line = "%s%s|%s|%s" % ("  " * depth, node.getRoleName(), node.name or "",
                               node.description or "")
        count = node.childCount
    except Exception:
        return
    out.append(line)
    for k in range(min(count, 400)):
        try:
            walk(node.getChildAtIndex(k), depth + 1, out)
        except Exception:
            pass


def main():
    application = sys.argv[1].lower()
    seconds = float(sys.argv[2])
    awaited = sys.argv[3:]
    deadline = time.time() + seconds
    out = []
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        out = []
        for k in range(desktop.childCount):
            app = desktop.getChildAtIndex(k)
            if app is not None and application in (app.name or "").lower():
                walk(app, 0, out)
        names = [line.strip().split("|")[1] for line in out]
        if len(out) > 1 and all(name in names for name in awaited):
            break
        time.sleep(0.3)
    if not out:
        print("no application named %s on the desktop" % application, file=sys.stderr)
        return 3
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
