#!/usr/bin/env python3
"""The real program remembers the reader: where they left off, their bookmarks, what they read.

Run under an X server of its own and a D-Bus session of its own
(xvfb-run ... dbus-run-session -- python3 THIS TAVENOR_EXE): keys and clicks are real XTest
input (xdotool), what the program shows is read through AT-SPI and from the screen's pixels,
and the reader's state lives in the test's own HOME, kept across starts of the program.
"""
import ctypes
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi

from accessibility_e2e_test import find, find_all, keys, wait_for, walk, xdotool

EXE = sys.argv[1] if len(sys.argv) > 1 else ""

# The course: two chapters of lessons. Every page is red for its first 2000 pixels and green
# below, so the screen tells whether a page is shown scrolled down.
OUTLINE = ["Portada", "Capítulo uno", "\tLección uno", "\tLección dos", "\tLección tres",
           "Capítulo dos", "\tLección cuatro", "\tLección cinco"]
NAMES = [line.strip("\t") for line in OUTLINE]
PAGES = ["p%d.htm" % i for i in range(len(OUTLINE))]
RED, GREEN, WHITE = "red", "green", "white"


def write(path, text, encoding="utf-8"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding=encoding, newline="") as f:
        f.write(text)


def lines(names):
    return "".join(name + "\r\n" for name in names)


class Screen:
    """Pixels of the X server's root window."""

    def __init__(self):
        self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XGetPixel.restype = ctypes.c_ulong
        self.x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.display = self.x.XOpenDisplay(None)
        self.root = self.x.XDefaultRootWindow(self.display)

    def colour(self, x, y):
        image = self.x.XGetImage(self.display, self.root, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        value = self.x.XGetPixel(image, 0, 0)  # a 1x1 image left to the end of the test
        r, g, b = (value >> 16) & 255, (value >> 8) & 255, value & 255
        if r > 150 and g < 80 and b < 80:
            return RED
        if g > 120 and r < 80 and b < 80:
            return GREEN
        if min(r, g, b) > 230:
            return WHITE
        return "#%02x%02x%02x" % (r, g, b)


class Reader:
    """A HOME and a course folder that outlive the program's starts."""

    def __init__(self):
        self.scratch = tempfile.mkdtemp(prefix="tavenor-reading-")
        self.home = os.path.join(self.scratch, "home")
        self.course = os.path.join(self.scratch, "curso")
        os.makedirs(self.home)
        write(os.path.join(self.course, "indices.dat"), lines(OUTLINE))
        self.set_pages(PAGES)
        write(os.path.join(self.course, "doc", "present.htm"),
              "<html><head><title>Inicio</title></head><body style='background:#fff'></body></html>")
        for i, page in enumerate(PAGES + ["nueva.htm", "otra.htm"]):
            write(os.path.join(self.course, "doc", page),
                  "<html><head><title>Página %d</title></head><body style='margin:0'>"
                  "<div style='height:2000px;background:#c00000'></div>"
                  "<div style='height:2000px;background:#00a000'></div></body></html>" % i)
        self.runtime = os.path.join(self.scratch, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.program = None
        self.errors_path = None
        self.starts = 0

    def set_pages(self, names):
        write(os.path.join(self.course, "paginas.txt"), lines(names))

    def state_folder(self):
        return os.path.join(self.home, ".local", "share", "tavenor", "lectura")

    def state_file(self):
        key = hashlib.sha256(os.path.realpath(self.course).encode()).hexdigest()[:32]
        return os.path.join(self.state_folder(), key + ".json")

    def start(self):
        self.starts += 1
        self.errors_path = os.path.join(self.scratch, "stderr-%d" % self.starts)
        env = dict(os.environ)
        env.update({"XDG_RUNTIME_DIR": self.runtime, "HOME": self.home, "QT_QPA_PLATFORM": "xcb",
                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"})
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            env.pop(name, None)
        with open(self.errors_path, "wb") as errors:
            self.program = subprocess.Popen([EXE], cwd=self.course, env=env, start_new_session=True,
                                            stdout=subprocess.DEVNULL, stderr=errors)

        def main_window():
            for wid in xdotool("search", "--onlyvisible", "--pid", str(self.program.pid), "--name", ".").split():
                title = xdotool("getwindowname", wid)
                if title == "Tavenor":  # the notice of the missing video
                    xdotool("windowfocus", "--sync", wid)
                    xdotool("key", "Return")
                elif title == "ORVANEL" and int(xdotool("getwindowgeometry", wid).split("Geometry: ")[1].split("x")[0]) > 500:
                    return wid
            return None
        self.window = wait_for(main_window, 90)
        if not self.window:
            raise AssertionError("no main window")
        xdotool("windowfocus", "--sync", self.window)
        self.app = wait_for(self.find_app, 30)
        if self.app is None:
            raise AssertionError("the program is not on the accessibility bus")
        self.main = wait_for(lambda: self.frame("ORVANEL"), 30)
        self.tree = wait_for(lambda: find(self.main, pyatspi.ROLE_TREE, "Índice del curso"), 30)
        # The course is loaded and the presentation page shown once entry 0 is selected.
        wait_for(lambda: self.selected() == ["Portada"], 30)
        time.sleep(1)
        return self

    def find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.program.pid:
                    return app
            except Exception:
                continue
        return None

    def frame(self, title):
        for node in walk(self.app, limit=1):
            try:
                if node.name == title and node.getRole() in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_WINDOW):
                    return node
            except Exception:
                continue
        return None

    def errors(self):
        with open(self.errors_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def quit(self):
        """Closes the main window with its "Cerrar" button, as a reader does."""
        buttons = [n for n in find_all(self.main, pyatspi.ROLE_PUSH_BUTTON) if n.name == "Cerrar"
                   and n.getState().contains(pyatspi.STATE_SHOWING) and n.parent.name != "Continuar la lectura"]
        click(buttons[-1])
        self.program.wait(60)
        self.program = None

    def stop(self):
        if self.program is not None:
            try:
                os.killpg(self.program.pid, 9)
            except ProcessLookupError:
                pass
            self.program.wait(10)
            self.program = None

    def remove(self):
        self.stop()
        shutil.rmtree(self.scratch, ignore_errors=True)

    # What the reader sees.
    def cells(self):
        return [n for n in walk(self.tree, limit=3) if n is not self.tree and n.getRole() == pyatspi.ROLE_TABLE_CELL]

    def cell(self, name):
        return next((n for n in self.cells() if n.name == name), None)

    def description(self, name):
        cell = self.cell(name)
        return cell.description if cell is not None else None

    def selected(self):
        return [n.name for n in self.cells() if n.getState().contains(pyatspi.STATE_SELECTED)]

    def offer(self):
        """The text of the bar that offers to continue, "" when it is not shown."""
        for node in walk(self.main):
            try:
                if node.getRole() == pyatspi.ROLE_LABEL and node.name.startswith("Continuar donde") \
                        and node.getState().contains(pyatspi.STATE_SHOWING):
                    return node.name
            except Exception:
                continue
        return ""

    def page_point(self):
        extents = self.main.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return extents.x + 420, extents.y + 300

    def page_colour(self):
        """The colour in the middle of the page, below where the bar lies."""
        return SCREEN.colour(*self.page_point())

    def focus_tree(self):
        """A click into the page, and Shift+Tab back to the outline: the course files are read again."""
        x, y = self.page_point()
        xdotool("mousemove", str(x), str(y), "click", "1")
        wait_for(lambda: not self.tree.getState().contains(pyatspi.STATE_FOCUSED), 5)
        keys("shift+Tab")
        wait_for(lambda: self.tree.getState().contains(pyatspi.STATE_FOCUSED), 10)
        time.sleep(1)

    def focus_window(self, title):
        for wid in xdotool("search", "--onlyvisible", "--pid", str(self.program.pid), "--name", "^%s$" % title).split():
            xdotool("windowfocus", "--sync", wid)

    def windows(self):
        """The program's windows on show."""
        return [n.name for n in walk(self.app, limit=1) if n is not self.app and n.getState().contains(pyatspi.STATE_SHOWING)]

    def go_to(self, name):
        """Moves to an entry with the keys from the selected one, opening closed chapters on the
        way (each entry passed shows its page, as for any reader)."""
        target = NAMES.index(name)
        xdotool("windowfocus", "--sync", self.window)
        for _ in range(3):
            if self.tree.getState().contains(pyatspi.STATE_FOCUSED):
                break
            keys("F6")
        for _ in range(3 * len(NAMES)):
            current = self.selected()
            if current == [name]:
                time.sleep(0.5)
                return
            at = NAMES.index(current[0])
            state = self.cell(current[0]).getState()
            if at > target:
                keys("Up")
            elif state.contains(pyatspi.STATE_EXPANDABLE) and not state.contains(pyatspi.STATE_EXPANDED):
                keys("Right")
            else:
                keys("Down")
            wait_for(lambda: self.selected() != current or self.cell(current[0]).getState().contains(pyatspi.STATE_EXPANDED), 5)
        raise AssertionError("%s not reached; at %s" % (name, self.selected()))


def click(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool("mousemove", str(extents.x + extents.width // 2), str(extents.y + extents.height // 2))
    time.sleep(0.2)
    xdotool("click", "1")
    time.sleep(0.5)


SCREEN = None


class ReadingMemory(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        global SCREEN
        SCREEN = Screen()

    def setUp(self):
        self.reader = Reader()

    def tearDown(self):
        self.reader.remove()

    def test_continue_where_the_reader_left_off(self):
        r = self.reader.start()
        self.assertEqual(r.offer(), "", "a first start has nothing to offer")
        for name in ("Lección uno", "Lección tres", "Lección dos"):  # three entries read
            r.go_to(name)
        self.assertEqual(wait_for(lambda: r.page_colour() == RED, 20) and r.page_colour(), RED)
        keys("Tab", "End")  # into the page, and down to its end
        self.assertTrue(wait_for(lambda: r.page_colour() == GREEN, 20), r.page_colour())
        r.quit()

        r.start()
        self.assertEqual(wait_for(r.offer, 20), "Continuar donde lo dejó: Lección dos")
        self.assertEqual(r.page_colour(), WHITE)  # only an offer: the presentation page is on show
        self.assertEqual(r.selected(), ["Portada"])
        click(find(r.main, pyatspi.ROLE_PUSH_BUTTON, "Continuar"))
        self.assertTrue(wait_for(lambda: r.selected() == ["Lección dos"], 20), r.selected())
        self.assertTrue(wait_for(lambda: r.page_colour() == GREEN, 20), "not at the remembered place: %s" % r.page_colour())
        self.assertEqual(r.offer(), "")
        self.assertNotIn("tavenor:", r.errors())

    def test_bookmarks(self):
        r = self.reader.start()

        def bookmark(entry, typed):
            r.go_to(entry)
            keys("ctrl+d")
            dialog = wait_for(lambda: r.frame("Añadir marcador"), 10)
            self.assertIsNotNone(dialog, "Ctrl+D asks for a name")
            keys("End")
            if typed:
                xdotool("type", "--delay", "40", typed)
            keys("Return")
            wait_for(lambda: r.frame("Añadir marcador") is None, 10)

        bookmark("Lección uno", " repaso")
        bookmark("Lección tres", "")
        bookmark("Lección cuatro", "")

        def listed():
            window = r.frame("Marcadores")
            if window is None or not window.getState().contains(pyatspi.STATE_SHOWING):
                return None
            marks = find(window, pyatspi.ROLE_TREE_TABLE, "Lista de marcadores") or \
                find(window, pyatspi.ROLE_TREE, "Lista de marcadores") or \
                find(window, pyatspi.ROLE_TABLE, "Lista de marcadores")
            names = [n.name for n in walk(marks, limit=3) if n is not marks and n.getRole() in
                     (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_LIST_ITEM)]
            return names[0::2] if names else []  # the name column; the date column beside it

        xdotool("windowfocus", "--sync", r.window)
        keys("ctrl+b")
        self.assertEqual(wait_for(listed, 10), ["Lección uno repaso", "Lección tres", "Lección cuatro"])
        keys("F2")  # the first one: renamed
        time.sleep(0.5)
        keys("ctrl+a")
        xdotool("type", "--delay", "40", "Primera")
        keys("Return")
        self.assertEqual(wait_for(lambda: (listed() or [None])[0] == "Primera" and listed(), 10),
                         ["Primera", "Lección tres", "Lección cuatro"])
        time.sleep(1)
        self.assertEqual(r.selected(), ["Lección cuatro"], "the Return that ends a rename follows no bookmark")
        keys("Down", "Delete")  # the second one: deleted
        self.assertEqual(wait_for(lambda: len(listed()) == 2 and listed(), 10), ["Primera", "Lección cuatro"])
        keys("End", "Return")  # the last one: followed
        self.assertTrue(wait_for(lambda: r.selected() == ["Lección cuatro"], 10), r.selected())

        # The first one's page leaves the course: shown as gone, and not followed.
        r.focus_window("Marcadores")  # the main window took the focus when the bookmark was followed
        keys("Escape")
        r.set_pages(PAGES[:2] + ["otra.htm"] + PAGES[3:])
        r.focus_tree()
        xdotool("windowfocus", "--sync", r.window)
        keys("ctrl+b")
        gone = "Primera (la página ya no está en el curso)"
        # In course order, the gone one last.
        self.assertEqual(wait_for(lambda: gone in (listed() or []) and listed(), 10), ["Lección cuatro", gone])
        before = r.windows()
        r.focus_window("Marcadores")
        keys("End", "Return")
        time.sleep(2)
        self.assertEqual(r.selected(), ["Lección cuatro"])
        self.assertEqual(r.windows(), before, "no error window")
        keys("Escape")
        r.quit()

        r.start()  # kept across starts
        xdotool("windowfocus", "--sync", r.window)
        keys("ctrl+b")
        self.assertEqual(wait_for(listed, 10), ["Lección cuatro", gone])
        self.assertNotIn("tavenor:", r.errors())

    def test_read_marks(self):
        r = self.reader.start()
        forward = find(r.main, pyatspi.ROLE_PUSH_BUTTON, "Avanzar")
        for expected in ("Capítulo uno", "Lección uno", "Lección dos"):  # three Forward steps from entry 0
            click(forward)
            self.assertTrue(wait_for(lambda: r.selected() == [expected], 10), r.selected())
        wanted = {"Portada": "Nivel 1", "Capítulo uno": "Nivel 1, 2 de 3 leídas", "Lección uno": "Nivel 2, leída",
                  "Lección dos": "Nivel 2, leída", "Lección tres": "Nivel 2", "Capítulo dos": "Nivel 1"}
        self.assertTrue(wait_for(lambda: {n: r.description(n) for n in wanted} == wanted, 10),
                        {n: r.description(n) for n in wanted})

        # A page is put before the first lesson's: the marks go with their pages.
        r.set_pages(PAGES[:2] + ["nueva.htm"] + PAGES[2:7])
        r.focus_tree()
        wanted.update({"Lección uno": "Nivel 2", "Lección dos": "Nivel 2, leída", "Lección tres": "Nivel 2, leída"})
        self.assertTrue(wait_for(lambda: {n: r.description(n) for n in wanted} == wanted, 10),
                        {n: r.description(n) for n in wanted})
        r.quit()

        r.start()  # kept across starts
        keys("Down", "Right")  # "Capítulo uno" (read already), opened
        self.assertTrue(wait_for(lambda: {n: r.description(n) for n in wanted} == wanted, 10),
                        {n: r.description(n) for n in wanted})

    def test_damaged_state_file(self):
        r = self.reader
        write(r.state_file(), '{"format": 1, "course": ')
        r.start()
        said = wait_for(lambda: "se ha apartado como" in r.errors() and r.errors(), 20)
        self.assertTrue(said, r.errors())
        self.assertIn("está dañado", said)
        self.assertFalse(os.path.exists(r.state_file()))
        aside = [f for f in os.listdir(r.state_folder()) if ".apartado-" in f]
        self.assertEqual(len(aside), 1)
        with open(os.path.join(r.state_folder(), aside[0])) as f:
            self.assertEqual(f.read(), '{"format": 1, "course": ')
        self.assertEqual(r.offer(), "")
        r.go_to("Lección dos")  # the program goes on, and remembers from now on
        r.quit()
        r.start()
        self.assertEqual(wait_for(r.offer, 20), "Continuar donde lo dejó: Lección dos")

    def test_full_disk_during_a_save(self):
        r = self.reader
        folder = r.state_folder()
        os.makedirs(folder)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", folder],
                          capture_output=True).returncode != 0:
            self.skipTest("a small tmpfs needs the right to mount (root)")
        try:
            r.start()
            r.go_to("Lección uno")
            r.quit()
            with open(r.state_file(), "rb") as f:
                before = f.read()
            self.assertIn("p2.htm".encode(), before)
            # The rest of the disk is taken.
            filler = os.open(os.path.join(folder, "relleno"), os.O_WRONLY | os.O_CREAT, 0o600)
            try:
                while True:
                    os.write(filler, b"x" * 512)
            except OSError:
                pass
            os.close(filler)
            r.start()
            r.go_to("Lección tres")
            r.quit()
            with open(r.state_file(), "rb") as f:
                self.assertEqual(f.read(), before, "the old state is whole")
            self.assertEqual(sorted(os.listdir(folder)), sorted(["relleno", os.path.basename(r.state_file())]))
            self.assertIn("no se pudo guardar dónde dejó la lectura", r.errors())

            os.remove(os.path.join(folder, "relleno"))
            r.start()
            self.assertEqual(wait_for(r.offer, 20), "Continuar donde lo dejó: Lección uno")
            r.stop()
        finally:
            r.stop()
            subprocess.run(["umount", folder])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
