#!/usr/bin/env python3
"""Draws the speed-button glyphs of the main window into resources/glyphs/.

back.png / forward.png: a white-gloved hand with a blue cuff on silver.
editor, print, exit (16 x 16, olive background) and their disabled looks.
The bottom-left pixel of every glyph is its background colour, which the
program treats as transparent."""
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngcanvas import Canvas, from_rows  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "glyphs")

SILVER = (192, 192, 192)
OLIVE = (128, 128, 0)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)

# The hand pointing right, 32 x 14.  Rows shorter than 32 are padded with '.'.
HAND_RIGHT = [
    "",
    "..........kkkkk",
    ".kkkkkkk.kwwwwwkkkkkkkkkkkkkkk",
    ".kBBBBBkkwwwwwwwwwwwwwwwwwwwwwk",
    ".kBcBBBkwwwwwwgwwwwwwwwwwwwwwwk",
    ".kBcBBBkwwwwwwwgkkkkkkkkkkkkkk",
    ".kBcBBBkwwwwwwwwwwwwk",
    ".kBcBBBkwwwwwwwgkkkkk",
    ".kBcBBBkwwwwwwwwwwwwk",
    ".kBcBBBkwwwwwwwgkkkk",
    ".kBBBBBkwwwwwwwwwwwk",
    ".kbbbbbkkgwwwwwwgkk",
    ".kkkkkkk.kkkkkkkk",
    "",
]
HAND_PALETTE = {
    ".": SILVER, "k": BLACK, "w": WHITE, "g": GREY,
    "B": (0, 0, 255), "b": (0, 0, 128), "c": (128, 160, 255),
}


def hand_right():
    rows = [r.ljust(32, ".") for r in HAND_RIGHT]
    return from_rows(rows, HAND_PALETTE)


def hand_left():
    rows = ["." + r.ljust(32, ".")[::-1] for r in HAND_RIGHT]
    return from_rows(rows, HAND_PALETTE)


def crisp(c, fn, *args, **kw):
    """Draw without anti-aliasing, so no colour bleeds into the background."""
    kw.setdefault("samples", 1)
    getattr(c, fn)(*args, **kw)


def editor():
    c = Canvas(16, 16, OLIVE + (255,))
    # the sheet
    crisp(c, "rect", 1, 3, 10, 15, BLACK)
    crisp(c, "rect", 2, 4, 9, 14, WHITE)
    for y, x1 in ((6, 8), (8, 8), (10, 6), (12, 7)):
        crisp(c, "rect", 3, y, x1, y, GREY)
    # the pencil, from the upper right down to the sheet
    crisp(c, "line", 14.5, 0.5, 7.0, 8.0, 3.6, BLACK)
    crisp(c, "line", 14.5, 0.5, 7.0, 8.0, 1.8, (255, 255, 0))
    crisp(c, "line", 14.6, 0.4, 13.6, 1.4, 1.8, (255, 0, 0))
    crisp(c, "polygon", [(5.0, 10.0), (8.2, 6.2), (8.8, 9.0)], (255, 220, 170))
    crisp(c, "rect", 5, 9, 5, 9, BLACK)
    crisp(c, "rect", 4, 10, 4, 10, BLACK)
    # the hand holding it
    skin = (255, 200, 150)
    crisp(c, "ellipse", 11.5, 9.5, 3.6, 3.0, BLACK)
    crisp(c, "ellipse", 11.5, 9.5, 2.6, 2.0, skin)
    crisp(c, "rect", 8, 8, 9, 9, skin)
    crisp(c, "rect", 11, 9, 13, 9, (192, 128, 96))
    crisp(c, "rect", 11, 11, 12, 11, (192, 128, 96))
    crisp(c, "rect", 14, 12, 15, 15, (0, 0, 128))
    crisp(c, "rect", 13, 13, 13, 15, (0, 0, 128))
    return c


def printer():
    c = Canvas(16, 16, OLIVE + (255,))
    # paper in the feed
    crisp(c, "rect", 4, 1, 12, 7, BLACK)
    crisp(c, "rect", 5, 2, 11, 7, WHITE)
    for y in (3, 5):
        crisp(c, "rect", 6, y, 10, y, GREY)
    # body
    crisp(c, "rect", 1, 7, 15, 13, BLACK)
    crisp(c, "rect", 2, 8, 14, 12, SILVER)
    crisp(c, "rect", 2, 8, 14, 8, WHITE)
    crisp(c, "rect", 2, 12, 14, 12, GREY)
    crisp(c, "rect", 12, 10, 13, 10, (0, 255, 0))
    # output slot and the printed sheet
    crisp(c, "rect", 3, 11, 11, 11, BLACK)
    crisp(c, "rect", 3, 13, 12, 15, BLACK)
    crisp(c, "rect", 4, 13, 11, 14, WHITE)
    return c


def exit_door():
    c = Canvas(16, 16, OLIVE + (255,))
    # frame and the dark doorway with light falling in on the floor
    crisp(c, "rect", 5, 1, 14, 15, BLACK)
    crisp(c, "rect", 6, 2, 13, 15, (0, 0, 128))
    crisp(c, "polygon", [(7, 16), (14, 16), (14, 11)], (255, 255, 0))
    # the door leaf, swung open towards the viewer on its left hinge
    crisp(c, "polygon", [(6.9, 1.5), (6.9, 16.0), (1.2, 16.0), (1.2, 0.0)], BLACK)
    crisp(c, "polygon", [(6.0, 2.6), (6.0, 16.0), (2.2, 16.0), (2.2, 1.2)], (192, 96, 0))
    crisp(c, "rect", 3, 4, 5, 7, (128, 64, 0))
    crisp(c, "rect", 3, 10, 5, 13, (128, 64, 0))
    crisp(c, "rect", 3, 8, 3, 8, (255, 255, 0))
    c.set(0, 15, OLIVE)
    return c


def disabled(c, background):
    """The embossed look of a disabled glyph: dark parts in grey over a white
    copy shifted one pixel down and right; light parts disappear."""
    out = Canvas(c.w, c.h, background + (255,))
    mask = set()
    for y in range(c.h):
        for x in range(c.w):
            r, g, b, _ = c.get(x, y)
            if (r, g, b) == background:
                continue
            lum = 0.30 * r + 0.59 * g + 0.11 * b
            if lum < 100:
                mask.add((x, y))
    for x, y in mask:
        if x + 1 < c.w and y + 1 < c.h and (x + 1, y + 1) not in mask:
            out.set(x + 1, y + 1, WHITE)
    for x, y in mask:
        out.set(x, y, GREY)
    out.set(0, c.h - 1, background)
    return out


def main():
    os.makedirs(OUT, exist_ok=True)
    glyphs = {
        "back": hand_left(),
        "forward": hand_right(),
        "editor": editor(),
        "print": printer(),
        "exit": exit_door(),
    }
    for name in ("editor", "print", "exit"):
        glyphs[name + "-disabled"] = disabled(glyphs[name], OLIVE)
    for name, c in glyphs.items():
        c.save_png(os.path.join(OUT, name + ".png"), alpha=False)
        if len(sys.argv) > 1:
            c.scaled(12).save_png(os.path.join(sys.argv[1], "glyph-%s.png" % name))


if __name__ == "__main__":
    main()
