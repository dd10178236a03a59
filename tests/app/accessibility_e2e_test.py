#!/usr/bin/env python3
"""The real program as readers who cannot use a mouse or a screen meet it.

Run under an X server of its own and a D-Bus session of its own
(xvfb-run ... dbus-run-session -- python3 THIS TAVENOR_EXE COURSE_FOLDER):
the accessibility tree is read through AT-SPI, keys are real XTest keys
(xdotool), and colours are read from the screen's pixels.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi

# Qt's roles for a button with a drop-down menu and for a tree view.
MENU_BUTTON_ROLE = pyatspi.ROLE_PUSH_BUTTON
TREE_ROLE = pyatspi.ROLE_TREE

EXE = sys.argv[1] if len(sys.argv) > 1 else ""
COURSE = sys.argv[2] if len(sys.argv) > 2 else ""


def wait_for(check, timeout=30.0, step=0.2):
    end = time.monotonic() + timeout
    while True:
        value = check()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def keys(*names):
    xdotool("key", "--clearmodifiers", "--delay", "60", *names)
    time.sleep(0.4)


def walk(node, depth=0, limit=60):
    """Every accessible below `node` (itself first)."""
    if node is None or depth > limit:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1, limit)


def window_width(wid):
    geometry = xdotool("getwindowgeometry", wid)
    try:
        return int(geometry.split("Geometry: ")[1].split("x")[0])
    except (IndexError, ValueError):
        return 0


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def find(root, role, name=None):
    for node in walk(root):
        try:
            if node.getRole() == role and (name is None or node.name == name):
                return node
        except Exception:
            continue
    return None


def find_all(root, role):
    found = []
    for node in walk(root):
        try:
            if node.getRole() == role:
                found.append(node)
        except Exception:
            continue
    return found


class Program:
    """The program on a copy of the demo course, with its own runtime and settings folders."""

    def __init__(self, extra_env=None):
        self.scratch = tempfile.mkdtemp(prefix="tavenor-a11y-")
        self.course = os.path.join(self.scratch, "course")
        shutil.copytree(COURSE, self.course)
        os.remove(os.path.join(self.course, "Present.avi"))  # no presentation to sit through
        runtime = os.path.join(self.scratch, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ)
        env.update({
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(self.scratch, "config"),
            "HOME": self.scratch,
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
        })
        env.update(extra_env or {})
        self.process = subprocess.Popen([EXE], cwd=self.course, env=env, start_new_session=True,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = None

    def start(self):
        """Answers the missing-video notice and waits for the main window."""
        def main_window():
            for wid in xdotool("search", "--onlyvisible", "--pid", str(self.process.pid), "--name", ".").split():
                title = xdotool("getwindowname", wid)
                if title == "Tavenor":  # the notice of the missing video
                    xdotool("windowfocus", "--sync", wid)
                    xdotool("key", "Return")
                elif title == "ORVANEL" and window_width(wid) > 500:
                    return wid
            return None
        self.window = wait_for(main_window, 60)
        if not self.window:
            raise AssertionError("no main window")
        xdotool("windowfocus", "--sync", self.window)
        self.app = wait_for(self.find_app, 30)
        if self.app is None:
            raise AssertionError("the program is not on the accessibility bus")
        return self

    def find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                continue
        return None

    def frame(self, title):
        for node in walk(self.app, limit=1):
            if node.name == title and node.getRole() in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_WINDOW):
                return node
        return None

    def showing(self, title):
        window = self.frame(title)
        return window is not None and window.getState().contains(pyatspi.STATE_SHOWING)

    def stop(self):
        try:
            os.killpg(self.process.pid, 9)
        except ProcessLookupError:
            pass
        self.process.wait(10)
        shutil.rmtree(self.scratch, ignore_errors=True)


class FocusEvents:
    """The objects a screen reader is told have taken the focus, as (role, name, showing)."""

    def __init__(self):
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.seen = []
        pyatspi.Registry.registerEventListener(self.record, "object:state-changed:focused")

    def record(self, event):
        if event.detail1 != 1:
            return
        try:
            source = event.source
            self.seen.append((source.getRoleName(), source.name, source.getState().contains(pyatspi.STATE_SHOWING)))
        except Exception:  # gone already: the reader was told of an object that no longer exists
            self.seen.append(("gone", "", False))

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            while self.context.iteration(False):
                pass
            time.sleep(0.02)

    def stop(self):
        pyatspi.Registry.deregisterEventListener(self.record, "object:state-changed:focused")


class StateEvents:
    """The AT-SPI events of one kind a screen reader gets, as (source name, detail1)."""

    def __init__(self, kind):
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.kind = kind
        self.seen = []
        pyatspi.Registry.registerEventListener(self.record, kind)

    def record(self, event):
        try:
            name = event.source.name
        except Exception:
            name = None
        self.seen.append((name, event.detail1))

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            while self.context.iteration(False):
                pass
            time.sleep(0.02)

    def stop(self):
        pyatspi.Registry.deregisterEventListener(self.record, self.kind)


def describe(node):
    return "%s %r %s" % (node.getRoleName(), node.name, actions(node))


class ScreenReader(unittest.TestCase):
    """Each window's controls as a screen reader gets them: role, name, action."""

    # (window reached by, role, name, action the control must offer)
    CONTROLS = [
        ("main", pyatspi.ROLE_PUSH_BUTTON, "Retroceder", "Press"),
        ("main", pyatspi.ROLE_PUSH_BUTTON, "Avanzar", "Press"),
        ("main", pyatspi.ROLE_PUSH_BUTTON, "Editor", "Press"),
        ("main", pyatspi.ROLE_PUSH_BUTTON, "Imprimir", "Press"),
        ("main", pyatspi.ROLE_PUSH_BUTTON, "Cerrar", "Press"),
        ("main", pyatspi.ROLE_TOOL_BAR, "Barra de menús", None),
        ("main", pyatspi.ROLE_TOOL_BAR, "Barra de navegación", None),
        ("main", MENU_BUTTON_ROLE, "Archivo", "ShowMenu"),
        ("main", MENU_BUTTON_ROLE, "Ir a..", "ShowMenu"),
        ("main", MENU_BUTTON_ROLE, "Editor", "ShowMenu"),
        ("main", pyatspi.ROLE_PUSH_BUTTON, "Cerrar", "Press"),
        ("main", TREE_ROLE, "Índice del curso", None),
        ("main", pyatspi.ROLE_TABLE_CELL, "El sistema solar", "Toggle"),  # an outline entry: opens and closes
        ("find", pyatspi.ROLE_TEXT, "Buscar en la página", None),
        ("about", pyatspi.ROLE_PUSH_BUTTON, "Aceptar", "Press"),
        ("editor", pyatspi.ROLE_PUSH_BUTTON, "Nuevo Archivo", "Press"),
        ("editor", pyatspi.ROLE_PUSH_BUTTON, "Negrita", "Press"),
        ("editor", pyatspi.ROLE_PUSH_BUTTON, "Cambiar fuente", "Press"),
        ("editor", MENU_BUTTON_ROLE, "Formato", "ShowMenu"),
        ("editor", pyatspi.ROLE_TEXT, "Texto", None),
        ("editor", pyatspi.ROLE_TOOL_BAR, "Barra de formato", None),
        ("search", pyatspi.ROLE_TEXT, "Buscar en el curso", None),
        ("search", pyatspi.ROLE_LIST, "Resultados", None),
    ]

    @classmethod
    def setUpClass(cls):
        cls.program = Program().start()

    @classmethod
    def tearDownClass(cls):
        cls.program.stop()

    def check_controls(self, kind, root):
        self.assertIsNotNone(root, kind)
        for reached, role, name, action in self.CONTROLS:
            if reached != kind:
                continue
            with self.subTest(window=kind, name=name):
                found = [n for n in walk(root) if n.name == name and n.getRole() == role]
                if not found:
                    self.fail("no %s %r in %s; named there:\n%s" % (
                        role, name, kind, "\n".join(describe(n) for n in walk(root) if n.name)))
                if action:
                    self.assertTrue(any(action in actions(n) for n in found), [describe(n) for n in found])

    def test_main_window_and_find_bar(self):
        main = self.program.frame("ORVANEL")
        self.check_controls("main", main)
        # Outline entries: text, level, whether they open.
        chapter = find(main, pyatspi.ROLE_TABLE_CELL, "El sistema solar")
        self.assertEqual(chapter.description, "Nivel 1")
        self.assertTrue(chapter.getState().contains(pyatspi.STATE_EXPANDABLE))
        keys("ctrl+f")
        self.check_controls("find", main)
        keys("Escape")

    def test_about_window(self):
        xdotool("windowfocus", "--sync", self.program.window)
        keys("F1")
        about = wait_for(lambda: self.program.frame("Acerca de .."), 10)
        self.check_controls("about", about)
        button = find(about, pyatspi.ROLE_PUSH_BUTTON, "Aceptar")
        states = button.getState()
        self.assertTrue(states.contains(pyatspi.STATE_FOCUSABLE))
        self.assertTrue(wait_for(lambda: button.getState().contains(pyatspi.STATE_FOCUSED), 5))
        keys("Return")  # Enter on its button closes it, as before
        self.assertTrue(wait_for(lambda: not self.program.showing("Acerca de .."), 10))

    def test_editor_window(self):
        xdotool("windowfocus", "--sync", self.program.window)
        focus = FocusEvents()
        keys("F10", "Right", "Right", "Return")  # "Editor", its first entry "Ejecutar"
        editor = wait_for(lambda: self.program.frame("Editor de texto"), 15)
        self.assertIsNotNone(editor)
        focus.pump(2)
        focus.stop()
        # The menus, then the text; nothing from the hidden font dialog.
        told = [event for event in focus.seen if event[0] != "menu item"]
        self.assertEqual(told, [("text", "Texto", True)])
        self.assertIn(editor.getRole(), (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW))
        self.check_controls("editor", editor)
        leave = find(editor, pyatspi.ROLE_PUSH_BUTTON, "Salir")
        leave.queryAction().doAction(actions(leave).index("Press"))
        self.assertTrue(wait_for(lambda: not self.program.showing("Editor de texto"), 10))

    def test_page_is_one_document_with_headings_and_links(self):
        main = self.program.frame("ORVANEL")
        xdotool("windowfocus", "--sync", self.program.window)
        keys("Home", "Up")  # the first entry's page; its neighbours are then prepared out of sight
        time.sleep(4)

        def document():
            docs = find_all(self.program.app, pyatspi.ROLE_DOCUMENT_WEB)
            return docs if docs and find_all(docs[0], pyatspi.ROLE_HEADING) else None
        docs = wait_for(document, 20)
        self.assertIsNotNone(docs, "no page document with headings")
        self.assertEqual(len(docs), 1)
        headings = [h.name for h in find_all(docs[0], pyatspi.ROLE_HEADING)]
        links = [link.name for link in find_all(docs[0], pyatspi.ROLE_LINK)]
        self.assertIn("Introducción a la astronomía", headings)
        self.assertIn("¿Qué es la astronomía?", links)
        self.assertIsNotNone(find(main, pyatspi.ROLE_DOCUMENT_WEB))

    def test_search_results_are_plain_text(self):
        xdotool("windowfocus", "--sync", self.program.window)
        keys("ctrl+shift+f")
        search = wait_for(lambda: self.program.frame("Buscar en el curso"), 15)
        self.check_controls("search", search)
        focus = FocusEvents()
        xdotool("type", "--delay", "80", "Luna")
        results = find(search, pyatspi.ROLE_LIST, "Resultados")
        items = wait_for(lambda: [n.name for n in walk(results) if n is not results and n.name], 30)
        focus.pump(1)
        focus.stop()
        self.assertEqual(focus.seen, [], "typing in the field announced other objects")
        self.assertTrue(items)
        self.assertTrue(all("<" not in name and "&lt;" not in name for name in items), items)
        self.assertTrue(any(name.startswith("La Luna") for name in items), items)
        keys("Escape")


def selected_entries(tree):
    return [n.name for n in walk(tree, limit=3)
            if n is not tree and n.getState().contains(pyatspi.STATE_SELECTED)]


def print_jobs():
    out = subprocess.run(["lpstat", "-W", "all", "-o", "PDF"], capture_output=True, text=True).stdout
    return len(out.splitlines())


class KeyboardOnly(unittest.TestCase):
    """The main tasks with real keys only."""

    def setUp(self):
        self.program = Program().start()
        self.main = self.program.frame("ORVANEL")
        self.tree = find(self.main, TREE_ROLE, "Índice del curso")
        xdotool("windowfocus", "--sync", self.program.window)

    def tearDown(self):
        self.program.stop()

    def test_place_is_kept_when_the_outline_takes_the_focus_back(self):
        keys("Down", "Down", "Down")
        place = wait_for(lambda: selected_entries(self.tree), 10)
        self.assertTrue(place)
        self.assertNotEqual(place, ["Introducción a la astronomía"])
        keys("Tab")  # into the page
        self.assertFalse(self.tree.getState().contains(pyatspi.STATE_FOCUSED))
        keys("shift+Tab")  # back: the outline reloads the course files
        # The reload may take a while on a slow (sanitized) build; the selection is then kept.
        wait_for(lambda: selected_entries(self.tree) == place, 10)
        self.assertEqual(selected_entries(self.tree), place)
        keys("F6")  # to the page and round again
        keys("F6")
        wait_for(lambda: selected_entries(self.tree) == place, 10)
        self.assertEqual(selected_entries(self.tree), place)

    def test_opening_and_closing_a_chapter_is_announced(self):
        chapter = "Introducción a la astronomía"  # entry 0, selected at the start, closed
        self.assertEqual(selected_entries(self.tree), [chapter])
        events = StateEvents("object:state-changed:expanded")
        keys("Right")  # opens it
        events.pump(1.5)
        keys("Left")  # closes it
        events.pump(1.5)
        events.stop()
        self.assertEqual(events.seen, [(chapter, 1), (chapter, 0)])
        cell = find(self.tree, pyatspi.ROLE_TABLE_CELL, chapter)
        self.assertFalse(cell.getState().contains(pyatspi.STATE_EXPANDED))

    def test_menus_and_print(self):
        if subprocess.run(["lpstat", "-d"], capture_output=True, text=True).stdout.find("PDF") < 0:
            self.skipTest("no cups-pdf default queue (scripts/start-printing.sh)")
        before = print_jobs()
        keys("ctrl+p")
        self.assertTrue(wait_for(lambda: print_jobs() > before, 60), "Ctrl+P printed nothing")
        # Alt alone drops down "Archivo" as a menu bar does, its first entry
        # current; Alt+Left (the page history) does not. (Menus are pop-ups,
        # outside the application's tree: what a reader hears is the focus.)
        focus = FocusEvents()
        keys("alt+Left")
        focus.pump(1)
        self.assertNotIn(("menu item", "Imprimir"), [event[:2] for event in focus.seen])
        keys("Alt_L")
        focus.pump(1)
        focus.stop()
        self.assertIn(("menu item", "Imprimir"), [event[:2] for event in focus.seen])
        keys("Escape")
        # F10 drops down "Archivo"; Right twice reaches "Editor", whose first entry Enter runs.
        keys("F10")
        keys("Right")
        keys("Right")
        keys("Return")
        self.assertIsNotNone(wait_for(lambda: self.program.frame("Editor de texto"), 15))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
