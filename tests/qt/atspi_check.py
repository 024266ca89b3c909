#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# The program as a screen reader meets it: its accessible tree read over the AT-SPI bus, and
# keys typed as a keyboard-only user types them. Run by atspi-check.sh, which starts the X
# server, the window manager and the session bus with the accessibility bus enabled.
#   atspi_check.py PROGRAM
# Prints what is read, node by node; exits 0 when every check holds, 1 otherwise, 77 where
# pyatspi is missing.
import os
import subprocess
import sys
import tempfile
import time

try:
    import pyatspi
    from gi.repository import GLib
except ImportError as error:
    print(f"pyatspi is not available ({error}); skipped")
    sys.exit(77)

CAPTION = "Brenlo Tarvex Updater for Quindle Boot"
DEVICE_NAME = "Brenlo Tarvex for Quindle"
FIELDS = ("Device:", "Device Version:", "File Version:")
# Only keeps a broken run from hanging: nothing here waits for a fixed time.
BOUND_S = 20

failures = []


def check(holds, what):
    print(("ok   " if holds else "FAIL ") + what)
    if not holds:
        failures.append(what)
    return holds


def wait_for(probe, what):
    deadline = time.monotonic() + BOUND_S
    while True:
        # The bus's events reach the listeners while we wait.
        while GLib.MainContext.default().iteration(False):
            pass
        found = probe()
        if found or time.monotonic() > deadline:
            check(bool(found), what)
            return found
        time.sleep(0.05)


# What took the focus, in order, as a screen reader hears it: (role, name).
focused = []


def on_focus(event):
    if event.detail1:
        focused.append((event.source.getRole(), event.source.name))


def focus_went_to(role, name):
    """Whether the focus went to that node since the last look; forgets what was seen."""
    seen = (role, name) in focused
    if seen:
        del focused[:]
    return seen


def top_levels():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for window in app:
            if window is not None:
                yield window


def top_level(name):
    return next((w for w in top_levels() if w.name == name), None)


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def states(node):
    return set(node.getState().getStates())


def related(node, relation):
    targets = []
    for rel in node.getRelationSet():
        if rel.getRelationType() == relation:
            targets += [rel.getTarget(i) for i in range(rel.getNTargets())]
    return targets


def describe(node):
    flags = [name for state, name in ((pyatspi.STATE_ENABLED, "enabled"),
                                      (pyatspi.STATE_IS_DEFAULT, "default"),
                                      (pyatspi.STATE_FOCUSED, "focused"),
                                      (pyatspi.STATE_READ_ONLY, "read-only"))
             if state in states(node)]
    return f"{node.getRoleName()} {node.name!r} {' '.join(flags)}"


def text_of(node):
    return node.queryText().getText(0, -1)


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "50", *names], check=True)


def check_main_window(window):
    print("The main window, as read:")
    nodes = list(walk(window))
    for node in nodes:
        print("   " + describe(node))

    device_shown = False
    for name in FIELDS:
        field = next((n for n in nodes if n.getRole() == pyatspi.ROLE_TEXT and n.name == name),
                     None)
        if not check(field is not None, f"a field named {name!r}"):
            continue
        check(pyatspi.STATE_READ_ONLY in states(field), f"{name!r} is read-only")
        labels = related(field, pyatspi.RELATION_LABELLED_BY)
        check([(l.getRole(), l.name) for l in labels] == [(pyatspi.ROLE_LABEL, name)],
              f"{name!r} is labelled by the label {name!r}")
        for label in labels:
            check([(f.getRole(), f.name) for f in related(label, pyatspi.RELATION_LABEL_FOR)]
                  == [(pyatspi.ROLE_TEXT, name)], f"the label {name!r} is the field's label")
        if name == "File Version:":
            check(text_of(field) == "V1.23", f"{name!r} reads 'V1.23'")
        if name == "Device:":
            device_shown = text_of(field) == DEVICE_NAME

    unnamed = [describe(n) for n in nodes
               if n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PROGRESS_BAR) and not n.name]
    check(not unnamed, f"every field and the bar has a name {unnamed}")

    bars = [n for n in nodes if n.getRole() == pyatspi.ROLE_PROGRESS_BAR]
    check([b.name for b in bars] == ["Update Progress"], "the bar is named 'Update Progress'")
    for bar in bars:
        check(bar.queryValue().currentValue == 0, "the bar reads 0")

    buttons = [n for n in nodes if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    check([b.name for b in buttons] == ["Update"], "one push button, 'Update'")
    for button in buttons:
        check(pyatspi.STATE_IS_DEFAULT not in states(button), "'Update' is not the default")
        check((pyatspi.STATE_ENABLED in states(button)) == device_shown,
              "'Update' is enabled only with a device shown")


def check_keyboard_way_to_about():
    print("The system menu and the About box from the keyboard:")
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    item = pyatspi.ROLE_MENU_ITEM
    # A menu is no top-level of the tree: a screen reader follows it by its items' focus.
    # The Menu key opens it where a field has the focus; Esc closes the menu only.
    del focused[:]
    keys("Menu", "Down")
    wait_for(lambda: focus_went_to(item, "Minimize"), "the Menu key opens the system menu")
    keys("Escape")
    wait_for(lambda: focus_went_to(pyatspi.ROLE_TEXT, "Device Version:"),
             "Esc closes the menu, the focus back on the field")
    check(top_level(CAPTION) is not None, "the window is still there")

    keys("shift+F10", "Up")
    wait_for(lambda: focus_went_to(item, "About."),
             "Shift+F10 opens the system menu, Up goes to 'About.'")
    keys("Return")
    about = wait_for(lambda: top_level("About"), "Enter opens the About box")
    if about is None:
        return
    nodes = list(walk(about))
    for node in nodes:
        print("   " + describe(node))
    icons = [n for n in nodes if n.getRole() in (pyatspi.ROLE_ICON, pyatspi.ROLE_IMAGE)]
    check([i.name for i in icons] == [CAPTION], f"the About box's icon is named {CAPTION!r}")
    ok = [n for n in nodes if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    check([b.name for b in ok] == ["OK"], "the About box has OK")
    for button in ok:
        check(pyatspi.STATE_IS_DEFAULT in states(button), "OK is the About box's default")
        wait_for(lambda: pyatspi.STATE_FOCUSED in states(button), "OK has the focus")
    keys("Escape")
    wait_for(lambda: top_level("About") is None, "Esc closes the About box")
    check(top_level(CAPTION) is not None, "the window is still there")


def main():
    program = sys.argv[1]
    log = tempfile.TemporaryFile()
    app = subprocess.Popen([program], env=dict(os.environ, QT_QPA_PLATFORM="xcb"),
                           stdout=log, stderr=subprocess.STDOUT)
    try:
        window = wait_for(lambda: top_level(CAPTION), f"the window {CAPTION!r} in the tree")
        if window is not None:
            check_main_window(window)
            # The window manager gives the new window the focus; made sure of here.
            subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                            f"^{CAPTION}$", "windowactivate", "--sync"],
                           check=True, stdout=subprocess.DEVNULL)
            check_keyboard_way_to_about()
            keys("Escape")
        try:
            status = app.wait(timeout=BOUND_S)
            check(status == 0, f"Esc ended the program with status 0 (status {status})")
        except subprocess.TimeoutExpired:
            check(False, "Esc ended the program")
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()
        log.seek(0)
        output = log.read().decode(errors="replace")
        lines = [l for l in output.splitlines() if "XDG_RUNTIME" not in l]
        if lines:
            print("The program printed:\n" + "\n".join(lines[:30]))
    if failures:
        print(f"FAILED: {len(failures)} checks")
        return 1
    print("read as a screen reader reads it, and reached from the keyboard")
    return 0


if __name__ == "__main__":
    sys.exit(main())
