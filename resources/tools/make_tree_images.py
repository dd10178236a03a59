#!/usr/bin/env python3
"""Draws the ten 16 x 16 tree images (with alpha) into resources/tree/0.png .. 9.png.

Even numbers are closed chapters, odd numbers the same chapter open; 8 marks
an entry without children."""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngcanvas import Canvas  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tree")


def shade(base, light, dark):
    """Colour function for a sphere-like shading lit from the upper left."""
    def f(x, y, cx, cy, r):
        d = math.hypot(x - (cx - 0.35 * r), y - (cy - 0.35 * r)) / (1.4 * r)
        d = max(0.0, min(1.0, d))
        if d < 0.3:
            k = d / 0.3
            return tuple(int(light[i] + (base[i] - light[i]) * k) for i in range(3))
        k = (d - 0.3) / 0.7
        return tuple(int(base[i] + (dark[i] - base[i]) * k) for i in range(3))
    return f


def ball(c, cx, cy, r, base, light, dark):
    f = shade(base, light, dark)
    c.circle(cx, cy, r, lambda x, y: f(x, y, cx, cy, r))


def flag(colour, light, dark):
    c = Canvas(16, 16)
    # grey shadow on the ground
    c.ellipse(8.5, 13.6, 6.5, 1.8, (128, 128, 128), opacity=0.75)
    # the pole
    c.line(4.0, 1.0, 4.0, 13.5, 1.6, (64, 64, 64))
    c.circle(4.0, 1.2, 1.1, (200, 200, 200))
    # a waving cloth with a dark edge

    def wave(x, y):
        if not (4.6 <= x <= 14.5):
            return False
        t = (x - 4.6) / 9.9
        off = 1.2 * math.sin(t * math.pi * 1.6)
        return 2.0 + off <= y <= 9.0 + off * 0.8
    c.fill(lambda x, y: wave(x, y) or wave(x - 0.8, y - 0.8) or wave(x + 0.5, y), dark)
    c.fill(wave, lambda x, y: light if (x - 4.6) % 5 < 2.2 else colour)
    return c


def dashed_ring(c, cx, cy, r_in, r_out, a, b, dashes=8):
    def col(x, y):
        ang = math.atan2(y - cy, x - cx) % (2 * math.pi)
        return a if int(ang / (2 * math.pi) * dashes * 2) % 2 == 0 else b
    c.ring(cx, cy, r_in, r_out, col)
    # thin grey edges keep the light dashes visible on a white tree
    c.ring(cx, cy, r_out - 0.45, r_out + 0.1, (110, 110, 110), opacity=0.8)
    c.ring(cx, cy, r_in - 0.1, r_in + 0.4, (110, 110, 110), opacity=0.8)


def button(centre, centre_light, centre_dark, ring=None):
    c = Canvas(16, 16)
    if ring:
        dashed_ring(c, 8, 8, 6.3, 7.9, ring[0], ring[1])
    rim_r = 5.6 if ring else 7.2
    ball(c, 8, 8, rim_r, (170, 170, 170), (240, 240, 240), (80, 80, 80))
    c.ring(8, 8, rim_r - 0.6, rim_r, (64, 64, 64), opacity=0.7)
    ball(c, 8, 8, rim_r * 0.58, centre, centre_light, centre_dark)
    return c


def block(top, front, side):
    c = Canvas(16, 16)
    # grey base slab
    c.polygon([(1, 11.5), (8, 9), (15, 11.5), (8, 14.5)], (190, 190, 190))
    c.polygon([(1, 11.5), (8, 14.5), (8, 16), (1, 13)], (120, 120, 120))
    c.polygon([(15, 11.5), (8, 14.5), (8, 16), (15, 13)], (90, 90, 90))
    # the block standing on it
    c.polygon([(3.5, 4.5), (8, 2.5), (12.5, 4.5), (8, 6.5)], top)
    c.polygon([(3.5, 4.5), (8, 6.5), (8, 13), (3.5, 11)], front)
    c.polygon([(12.5, 4.5), (8, 6.5), (8, 13), (12.5, 11)], side)
    for pts in ([(3.5, 4.5), (8, 2.5)], [(8, 2.5), (12.5, 4.5)], [(3.5, 4.5), (8, 6.5)],
                [(8, 6.5), (12.5, 4.5)], [(8, 6.5), (8, 13)], [(3.5, 4.5), (3.5, 11)],
                [(12.5, 4.5), (12.5, 11)], [(3.5, 11), (8, 13)], [(8, 13), (12.5, 11)]):
        c.line(pts[0][0], pts[0][1], pts[1][0], pts[1][1], 0.7, (20, 20, 40), opacity=0.8)
    return c


def rings():
    c = Canvas(16, 16)
    for r_out, v in ((7.8, 96), (5.0, 140)):
        c.ring(8, 8, r_out - 1.6, r_out, (v, v, v))
    c.circle(8, 8, 1.7, (96, 96, 96))
    return c


def main():
    os.makedirs(OUT, exist_ok=True)
    green = ((0, 170, 0), (160, 255, 160), (0, 80, 0))
    images = [
        flag((0, 0, 230), (80, 120, 255), (0, 0, 110)),
        flag((220, 0, 0), (255, 110, 110), (110, 0, 0)),
        button(*green),
        button((230, 0, 0), (255, 150, 150), (120, 0, 0), ring=((230, 0, 0), (255, 255, 255))),
        None,
        None,
        block((110, 140, 255), (0, 0, 220), (0, 0, 130)),
        block((255, 120, 120), (220, 0, 0), (130, 0, 0)),
        button(*green, ring=((0, 170, 0), (170, 255, 170))),
        rings(),
    ]
    teal = Canvas(16, 16)
    teal.ellipse(8.5, 14.2, 5.5, 1.4, (0, 0, 0), opacity=0.25)
    ball(teal, 8, 7.5, 6.3, (0, 150, 150), (190, 255, 255), (0, 60, 60))
    images[4] = teal
    red = Canvas(16, 16)
    red.ellipse(8.5, 14.2, 5.5, 1.4, (0, 0, 0), opacity=0.25)
    ball(red, 8, 7.5, 6.3, (140, 0, 0), (255, 140, 140), (60, 0, 0))
    images[5] = red
    for i, c in enumerate(images):
        c.save_png(os.path.join(OUT, "%d.png" % i))


if __name__ == "__main__":
    main()
