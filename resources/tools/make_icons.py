#!/usr/bin/env python3
"""Draws the window icon: a globe circled by a curved yellow arrow, with a grey
hand-held keypad in front.  Writes resources/icons/tavenor-{16,32,48,128}.png."""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngcanvas import Canvas  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "icons")


def arc_inside(cx, cy, r, half_width, a0, a1):
    """Band of the circle (cx, cy, r) between angles a0 < a1 (degrees, y up)."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > half_width:
            return False
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360
        lo, hi = a0 % 360, a1 % 360
        return lo <= a <= hi if lo <= hi else (a >= lo or a <= hi)
    return inside


def draw_icon(n):
    c = Canvas(n, n)
    s = float(n)
    px = 1.0 / s                       # one pixel in unit coordinates
    outline = max(0.06, 1.0 * px) * s  # dark outline width in pixels

    def P(x, y):
        return x * s, y * s

    cx, cy, R = 0.44 * s, 0.44 * s, 0.265 * s

    # the arrow: from the lower right over the top to the lower left
    ar = 0.365 * s
    hw = max(0.055 * s, 1.1)
    a_start, a_end = -35.0, 212.0
    dark_y = (110, 80, 0)
    yellow = (255, 214, 0)
    c.fill(arc_inside(cx, cy, ar, hw + outline * 0.6, a_start, a_end), dark_y)
    # arrow head at the end angle, pointing along the anticlockwise tangent
    t = math.radians(a_end)
    ex, ey = cx + ar * math.cos(t), cy - ar * math.sin(t)
    dx, dy = -math.sin(t), -math.cos(t)       # direction of travel on screen
    nx, ny = math.cos(t), -math.sin(t)        # outward normal
    hl, hwid = 0.16 * s, 0.14 * s
    head = [(ex + nx * hwid, ey + ny * hwid), (ex + dx * hl, ey + dy * hl), (ex - nx * hwid, ey - ny * hwid)]

    def grown(pts, g):
        mx = sum(p[0] for p in pts) / 3
        my = sum(p[1] for p in pts) / 3
        return [(mx + (x - mx) * g, my + (y - my) * g) for x, y in pts]
    c.polygon(grown(head, 1.0 + outline / (0.1 * s)), dark_y)
    c.fill(arc_inside(cx, cy, ar, hw, a_start, a_end - 2), yellow)
    c.polygon(head, yellow)
    # a highlight along the arrow on larger sizes
    if n >= 32:
        c.fill(arc_inside(cx, cy, ar + hw * 0.35, hw * 0.25, a_start + 10, a_end - 15), (255, 245, 170))

    # the globe
    def ocean(x, y):
        k = max(0.0, min(1.0, ((x - cx) + (y - cy)) / (2.2 * R) + 0.5))
        return (int(60 - 40 * k), int(140 - 80 * k), int(235 - 90 * k))
    c.circle(cx, cy, R + outline * 0.7, (10, 30, 90))
    c.circle(cx, cy, R, ocean)

    def in_globe(x, y):
        return (x - cx) ** 2 + (y - cy) ** 2 <= R * R
    land = (40, 160, 60)
    blobs = [(-0.45, -0.35, 0.38, 0.30), (-0.15, 0.05, 0.30, 0.45), (0.40, -0.25, 0.45, 0.28),
             (0.55, 0.35, 0.25, 0.30), (-0.70, 0.30, 0.20, 0.35)]
    for bx, by, rx, ry in blobs:
        gx, gy, rrx, rry = cx + bx * R, cy + by * R, rx * R, ry * R
        c.fill(lambda x, y, gx=gx, gy=gy, rrx=rrx, rry=rry:
               in_globe(x, y) and ((x - gx) / rrx) ** 2 + ((y - gy) / rry) ** 2 <= 1, land)
    if n >= 32:
        # meridian and parallels
        for k in (-0.5, 0.0, 0.5):
            c.fill(lambda x, y, k=k: in_globe(x, y) and abs(((x - cx) - k * R * math.sqrt(max(0, 1 - ((y - cy) / R) ** 2)))) < 0.5,
                   (200, 230, 255), opacity=0.45)
        for k in (-0.5, 0.0, 0.5):
            c.fill(lambda x, y, k=k: in_globe(x, y) and abs((y - cy) - k * R) < 0.5, (200, 230, 255), opacity=0.45)
    # shine
    c.ellipse(cx - 0.35 * R, cy - 0.45 * R, 0.32 * R, 0.2 * R, (255, 255, 255), opacity=0.45)

    # the keypad in front, lower right
    kx0, ky0, kx1, ky1 = P(0.57, 0.47) + P(0.95, 0.98)
    kx0, ky0 = P(0.57, 0.47)
    kx1, ky1 = P(0.95, 0.98)
    rr = max(1.0, 0.05 * s)
    c.round_rect(kx0 - outline * 0.7, ky0 - outline * 0.7, kx1 + outline * 0.7 - 1, ky1 + outline * 0.7 - 1, rr + outline, (40, 40, 40))

    def body(x, y):
        k = (x - kx0) / max(1.0, kx1 - kx0)
        v = int(205 - 70 * k)
        return (v, v, v + 5)
    c.round_rect(kx0, ky0, kx1 - 1, ky1 - 1, rr, body)
    # display
    sx0, sy0 = P(0.63, 0.53)
    sx1, sy1 = P(0.89, 0.66)
    c.rect(sx0, sy0, sx1 - 1, sy1 - 1, (30, 70, 50))
    if n >= 32:
        c.rect(sx0 + 1, sy0 + 1, sx1 - 2, sy1 - 2, (120, 170, 120))
    # keys: 3 x 3 grid
    cols, rows = 3, 3
    gx0, gy0 = 0.63, 0.71
    gw, gh = 0.26, 0.22
    for j in range(rows):
        for i in range(cols):
            x0 = (gx0 + gw * i / cols) * s
            y0 = (gy0 + gh * j / rows) * s
            kw = gw / cols * s * 0.7
            kh = gh / rows * s * 0.65
            colour = (200, 40, 40) if (i, j) == (2, 2) else (70, 70, 80)
            if n < 32:
                c.rect(x0, y0, x0 + max(kw, 0.9) - 1, y0 + max(kh, 0.9) - 1, colour, opacity=0.8)
            else:
                c.round_rect(x0, y0, x0 + kw - 1, y0 + kh - 1, min(kw, kh) / 3, colour)
    return c


def main():
    os.makedirs(OUT, exist_ok=True)
    for n in (16, 32, 48, 128):
        c = draw_icon(n)
        c.save_png(os.path.join(OUT, "tavenor-%d.png" % n))
        if len(sys.argv) > 1:
            c.scaled(max(1, 256 // n)).save_png(os.path.join(sys.argv[1], "icon-%d.png" % n))


if __name__ == "__main__":
    main()
