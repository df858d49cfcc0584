#!/usr/bin/python3
"""What a screen reader hears of Sonorel, read from the real AT-SPI tree.

Usage: tst_screenreader.py SONOREL

Run on a private session bus (dbus-run-session), which starts the accessibility bus
when Sonorel or this script first asks for it. The script starts its own X server
(Xvfb) and Sonorel on it with the simulated sound device, loads a 2.5-second file
at 44100 Hz stereo through the session bus, lets it play to its end and reads the
main window, File information and the About box as a screen reader does. Each tree
is printed; every expected value below is written out from the fixture's header.
"""

import os
import random
import struct
import subprocess
import sys
import tempfile
import time

import dbus
import dbus.bus
import pyatspi

SONOREL = sys.argv[1]
FAILURES = []
ACCESSIBILITY_BUS = None


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what)
    if not condition:
        FAILURES.append(what)


def aud_file(rate, flags, compression, chunks):
    """An AUD file of silent IMA ADPCM chunks: (packed bytes, declared output) each."""
    body = b"".join(struct.pack("<HHI", packed, output, 0x0000DEAF) + bytes(packed) for packed, output in chunks)
    output_size = sum(output for _, output in chunks)
    return struct.pack("<HIIBB", rate, len(body), output_size, flags, compression) + body


# 44100 Hz, two channels of 16 bits: 176400 bytes a second. 215 chunks declaring 2048
# bytes and one declaring 680 make 441000 bytes, 2.5 seconds.
CHUNKS = [(512, 2048)] * 215 + [(170, 680)]
DATA_SIZE = 216 * 8 + 215 * 512 + 170  # 111978 bytes of chunks after the header
OUTPUT_SIZE = 441000
LENGTH = "00:02,50"


def wait_for(what, probe, seconds=30.0, required=True):
    """probe's first true answer within the time; None, or the end of the run when it is
    required, if none comes."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            found = probe()
        except Exception:  # the tree changes under us while windows come and go
            found = None
        if found:
            return found
        if time.monotonic() > deadline:
            if required:
                raise SystemExit("timed out waiting for " + what)
            return None
        time.sleep(0.1)


def children(node):
    return [node.getChildAtIndex(index) for index in range(node.childCount)]


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, -1)


def value_of(node):
    try:
        value = node.queryValue()
    except NotImplementedError:
        return None
    return (value.minimumValue, value.currentValue, value.maximumValue)


def labelled_by(node):
    return [relation.getTarget(0) for relation in node.getRelationSet()
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY]


def describe(node):
    parts = [node.getRoleName(), repr(node.name)]
    if node.description:
        parts.append("description=" + repr(node.description))
    text = text_of(node)
    if text is not None and node.getRoleName() not in ("push button", "link", "menu item", "menu"):
        parts.append("text=" + repr(text))
    value = value_of(node)
    if value is not None:
        parts.append("value=%g (%g..%g)" % (value[1], value[0], value[2]))
    for label in labelled_by(node):
        parts.append("labelled-by=" + repr(label.name))
    return " ".join(parts)


def print_tree(title, node, depth=0):
    if depth == 0:
        print("--- " + title)
    print("  " * depth + describe(node))
    for child in children(node):
        print_tree(title, child, depth + 1)


def find_all(node, predicate):
    found = [node] if predicate(node) else []
    for child in children(node):
        found += find_all(child, predicate)
    return found


def find(node, role, name):
    matches = find_all(node, lambda each: each.getRoleName() == role and each.name == name)
    return matches[0] if matches else None


def press(node):
    action = node.queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    index = names.index("press") if "press" in names else 0
    # A press that opens a modal dialog answers only once the dialog is closed: the call
    # goes out on the accessibility bus without waiting for its answer.
    target = accessibility_bus().get_object(node.app.bus_name, node.path, introspect=False)
    target.DoAction(dbus.Int32(index), dbus_interface="org.a11y.atspi.Action", ignore_reply=True)


def accessibility_bus():
    global ACCESSIBILITY_BUS
    if ACCESSIBILITY_BUS is None:
        launcher = dbus.SessionBus().get_object("org.a11y.Bus", "/org/a11y/bus")
        ACCESSIBILITY_BUS = dbus.bus.BusConnection(launcher.GetAddress(dbus_interface="org.a11y.Bus"))
    return ACCESSIBILITY_BUS


def window(application, role, name):
    """The window shown on the screen with that role and name. (A dialog closed stays in
    the tree, hidden, since the program keeps it for the next showing.)"""
    return next((each for each in children(application) if each.getRoleName() == role and each.name == name
                 and each.getState().contains(pyatspi.STATE_SHOWING)), None)


def place(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (extents.y, extents.x)


def start_x_server():
    """Xvfb on a display of its own: a free number well above those desktops and other
    suites take first, tried again when another server takes it at the same moment."""
    for _ in range(50):
        number = random.randint(100, 999)
        socket = "/tmp/.X11-unix/X%d" % number
        if os.path.exists(socket) or os.path.exists("/tmp/.X%d-lock" % number):
            continue
        server = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                  stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while server.poll() is None and not os.path.exists(socket) and time.monotonic() < deadline:
            time.sleep(0.05)
        if server.poll() is None and os.path.exists(socket):
            return server, ":%d" % number
        server.kill()
        server.wait()
    raise SystemExit("no X server could be started")


def main():
    with tempfile.TemporaryDirectory(prefix="sonorel-screenreader-") as work:
        sound = os.path.join(work, "stereo.aud")
        with open(sound, "wb") as out:
            out.write(aud_file(44100, 3, 99, CHUNKS))
        assert os.path.getsize(sound) == 12 + DATA_SIZE

        xvfb, display = start_x_server()
        environment = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                           SONOREL_AUDIO="sim")
        sonorel = subprocess.Popen([SONOREL], env=environment)
        try:
            run(sonorel, sound)
        finally:
            if sonorel.poll() is None:
                sonorel.kill()
            sonorel.wait()
            xvfb.terminate()
            xvfb.wait()
    print("%d checks failed" % len(FAILURES))
    return 1 if FAILURES else 0


def run(sonorel, sound):
    desktop = pyatspi.Registry.getDesktop(0)
    application = wait_for("Sonorel on the accessibility bus", lambda: next(
        (each for each in children(desktop) if each.get_process_id() == sonorel.pid), None))
    frame = wait_for("the main window", lambda: window(application, "frame", "Sonorel 1.0  (Beta 1)"))

    # Loaded through the desktop's sound menu, as a file manager or a player widget would,
    # once Sonorel has taken its name on the session bus.
    open_uri = ["gdbus", "call", "--session", "--dest", "org.mpris.MediaPlayer2.sonorel", "--object-path",
                "/org/mpris/MediaPlayer2", "--method", "org.mpris.MediaPlayer2.Player.OpenUri", "file://" + sound]
    wait_for("the file to be handed over", lambda: subprocess.run(
        open_uri, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0)
    # The simulated device plays at once; the end of play leaves the position at the end.
    position = wait_for("the position panel", lambda: find(frame, "label", "Position")
                        or find(frame, "static", "Position"))
    ended = wait_for("the end of play", lambda: text_of(position) == LENGTH, seconds=10, required=False)
    check(ended is not None, "the position panel's text reaches the end of play")

    print_tree("main window", frame)
    role = position.getRoleName()
    panels = {name: find(frame, role, name) for name in ("Position", "Length", "File name")}
    check(all(panels.values()), "the three status panels are in the tree under their names")
    for name, expected in (("Position", LENGTH), ("Length", LENGTH), ("File name", "stereo.aud")):
        if panels[name]:
            check(text_of(panels[name]) == expected, "panel %s holds %r: %r" % (name, expected, text_of(panels[name])))
    slider = find(frame, "slider", "Progress")
    check(slider is not None, "the progress slider is in the tree")
    if slider:
        check(slider.description == LENGTH + " of " + LENGTH,
              "the progress slider says its position as time: %r" % slider.description)
        low, current, high = value_of(slider)
        check((low, current, high) == (0.0, 2.5, 2.5), "its value is in seconds: %g of %g" % (current, high))

    # File information, from the menu.
    press(wait_for("File information in the menu", lambda: find(frame, "menu item", "File information")))
    form = wait_for("File information", lambda: window(application, "dialog", "File information"))
    print_tree("File information", form)
    labels = [each for each in children(form) if each.getRoleName() in ("label", "static")]
    announced = []
    for label in labels:
        captions = labelled_by(label)
        if captions:
            announced.append(captions[0].name + " " + label.name)
            check(labels.index(captions[0]) < labels.index(label), "%r is read before its value" % captions[0].name)
    check(announced == ["Frequency: 44100 Hz", "Type: 16 bit, Stereo", "Compression: IMA ADPCM",
                        "Data size: %d Bytes" % DATA_SIZE, "Output size: %d Bytes" % OUTPUT_SIZE],
          "each value is labelled by its caption: %r" % announced)
    press(find(form, "push button", "OK"))
    wait_for("File information to close", lambda: window(application, "dialog", "File information") is None)

    # The About box, from the menu.
    press(wait_for("Info in the menu", lambda: find(frame, "menu item", "Info")))
    about = wait_for("the About box", lambda: window(application, "dialog", "About..."))
    print_tree("About box", about)
    read = [each for each in children(about) if each.name]
    names = [each.name for each in read]
    check(names == ["Sonorel", "Version 1.0 for Linux", "Copyright \u00a9 1998-1999 Tarnwick", "All rights reserved.",
                    "eMail:", "Write an e-mail to Tarnwick", "(sonorel@example.org)", "WWW:",
                    "Open the web page https://www.example.org/sonorel/", "Ok"],
          "the About box reads in this order: %r" % names)
    places = [place(each) for each in read]
    check(places == sorted(places), "that order is from the top down, a line from the left: %r" % places)
    links = [each.name for each in read if each.getRoleName() == "link"]
    check(links == ["Write an e-mail to Tarnwick", "Open the web page https://www.example.org/sonorel/"],
          "the two links are links: %r" % links)
    press(find(about, "push button", "Ok"))
    wait_for("the About box to close", lambda: window(application, "dialog", "About...") is None)

    press(find(frame, "menu item", "Exit"))
    deadline = time.monotonic() + 30
    while sonorel.poll() is None and time.monotonic() < deadline:
        time.sleep(0.1)
    check(sonorel.poll() == 0, "Sonorel ends through Exit")


if __name__ == "__main__":
    sys.exit(main())
