#!/usr/bin/python3
"""Presses a button of a running program through the accessibility bus (AT-SPI),
as a screen reader or a switch device does, and waits for the answer on screen.

usage: atspi-press.py press APP BUTTON EXPECTED_TEXT TIMEOUT_SECONDS
       atspi-press.py wait APP BUTTON TIMEOUT_SECONDS
       atspi-press.py shows APP EXPECTED_TEXT TIMEOUT_SECONDS

press and wait wait until the application APP shows a push button named BUTTON.
press then runs the button's first action ("Press") and waits until a label
of APP reads EXPECTED_TEXT, so that the click has been handled when it returns.
shows waits until a label of APP reads EXPECTED_TEXT.
APP is an application's name, or pid:N for the application of process N when
several copies of one program run.
Exit status: 0 done, 1 not found or no answer in time, 2 usage.
"""
import sys
import time

import pyatspi


def find(node, wanted):
    """The first accessible below node (itself included) that wanted accepts."""
    if node is None:
        return None
    try:
        if wanted(node):
            return node
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:  # the tree changes while it is walked
        return None
    for child in children:
        found = find(child, wanted)
        if found is not None:
            return found
    return None


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    if name.startswith("pid:"):
        pid = int(name[len("pid:"):])
        return find(desktop, lambda node: node.getRole() == pyatspi.ROLE_APPLICATION
                    and node.get_process_id() == pid)
    return find(desktop, lambda node: node.getRole() == pyatspi.ROLE_APPLICATION
                and node.name == name)


def label_reading(app_name, expected):
    return find(application(app_name), lambda node: node.getRole() == pyatspi.ROLE_LABEL
                and node.name == expected)


def wait_for(what, look, deadline):
    while time.monotonic() < deadline:
        found = look()
        if found is not None:
            return found
        time.sleep(0.1)
    sys.exit(f"atspi-press: {what} did not appear")


def main():
    args = sys.argv[1:]
    if not ((len(args) == 5 and args[0] == "press") or
            (len(args) == 4 and args[0] in ("wait", "shows"))):
        print(__doc__, file=sys.stderr)
        return 2
    app_name = args[1]
    deadline = time.monotonic() + float(args[-1])
    if args[0] == "shows":
        expected = args[2]
        wait_for(f'the text "{expected}" in {app_name}',
                 lambda: label_reading(app_name, expected), deadline)
        return 0
    button_name = args[2]

    def button():
        return find(application(app_name), lambda node: node.getRole() == pyatspi.ROLE_PUSH_BUTTON
                    and node.name == button_name)

    found = wait_for(f'the button "{button_name}" of {app_name}', button, deadline)
    if args[0] == "wait":
        return 0
    expected = args[3]
    found.queryAction().doAction(0)
    wait_for(f'the text "{expected}" in {app_name}',
             lambda: label_reading(app_name, expected), deadline)
    return 0


if __name__ == "__main__":
    sys.exit(main())
