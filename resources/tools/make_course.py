#!/usr/bin/env python3
"""Writes the demo course under course/: the outline (indices.dat, Windows-1252,
TAB indents, CR LF), the page list (paginas.txt, CR LF), one HTML page per
entry plus the welcome page doc/present.htm, and the pictures in doc/images/.
The text lives in course_text.py."""
import html
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from course_text import OUTLINE, PAGES, PRESENT, STYLES  # noqa: E402
from pngcanvas import Canvas  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
COURSE = os.path.normpath(os.path.join(HERE, "..", "..", "course"))
DOC = os.path.join(COURSE, "doc")
IMAGES = os.path.join(DOC, "images")

PAGE = """<!DOCTYPE html>
<html lang="es">
<head>
<meta charset="utf-8">
<title>{title}</title>{style}
</head>
<body>
<h1>{title}</h1>
{body}
</body>
</html>
"""


def page(title, body, style=None):
    css = "\n<style>\n%s\n</style>" % style.strip() if style else ""
    return PAGE.format(title=html.escape(title, quote=False), style=css, body=body.strip())


def write_text(path, text, encoding="utf-8"):
    with open(path, "wb") as f:
        f.write(text.encode(encoding))


# ---- pictures -----------------------------------------------------------
def solar_system_svg():
    sun_x, sun_y = 30, 110
    orbits = [("Mercurio", 60, 40, "#b0a090", 3), ("Venus", 112, -25, "#e8d090", 5),
              ("Tierra", 155, 15, "#4a90e0", 5), ("Marte", 236, -10, "#d0603a", 4)]
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="400" height="220" viewBox="0 0 400 220">',
             '<rect width="400" height="220" fill="#06102a"/>',
             '<circle cx="%d" cy="%d" r="22" fill="#ffcc33"/>' % (sun_x, sun_y),
             '<text x="%d" y="%d" fill="#ffe9a0" font-family="sans-serif" font-size="11" '
             'text-anchor="middle">Sol</text>' % (sun_x, sun_y + 36)]
    for name, r, deg, colour, size in orbits:
        parts.append('<circle cx="%d" cy="%d" r="%d" fill="none" stroke="#5a6a90" stroke-width="1"/>'
                     % (sun_x, sun_y, r))
        a = math.radians(deg)
        x, y = sun_x + r * math.cos(a), sun_y - r * math.sin(a)
        parts.append('<circle cx="%.1f" cy="%.1f" r="%d" fill="%s"/>' % (x, y, size, colour))
        parts.append('<text x="%.1f" y="%.1f" fill="#d8e0ff" font-family="sans-serif" font-size="11">%s</text>'
                     % (x + size + 3, y + 4, name))
    parts.append('<text x="392" y="208" fill="#8090b0" font-family="sans-serif" font-size="10" '
                 'text-anchor="end">Planetas interiores (distancias a escala aproximada)</text>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def orion_svg():
    # positions worked out from right ascension and declination; east is on the left
    stars = {"Betelgeuse": (38, 49, 6, "#ff9a5a"), "Bellatrix": (164, 61, 4, "#dde6ff"),
             "Meissa": (122, 21, 3, "#dde6ff"), "Alnitak": (96, 151, 4, "#dde6ff"),
             "Alnilam": (117, 143, 4, "#dde6ff"), "Mintaka": (134, 133, 4, "#dde6ff"),
             "Saiph": (67, 237, 4, "#dde6ff"), "Rigel": (208, 220, 6, "#a8c8ff")}
    lines = [("Betelgeuse", "Meissa"), ("Meissa", "Bellatrix"), ("Betelgeuse", "Alnitak"),
             ("Bellatrix", "Mintaka"), ("Alnitak", "Alnilam"), ("Alnilam", "Mintaka"),
             ("Alnitak", "Saiph"), ("Mintaka", "Rigel")]
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="240" height="260" viewBox="0 0 240 260">',
             '<rect width="240" height="260" fill="#050b1e"/>']
    for a, b in lines:
        xa, ya = stars[a][:2]
        xb, yb = stars[b][:2]
        parts.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="#3a5a8a" stroke-width="1.2"/>'
                     % (xa, ya, xb, yb))
    for name, (x, y, r, colour) in stars.items():
        parts.append('<circle cx="%d" cy="%d" r="%d" fill="%s"/>' % (x, y, r, colour))
    for name, dx, dy, anchor in (("Betelgeuse", 0, -10, "start"), ("Rigel", 0, 20, "end"),
                                 ("Cinturón", 30, 4, "start")):
        x, y = stars.get(name, stars["Mintaka"])[:2]
        parts.append('<text x="%d" y="%d" fill="#c8d4f0" font-family="sans-serif" font-size="11" '
                     'text-anchor="%s">%s</text>' % (x + dx, y + dy, anchor, name))
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def moon_phases_png():
    """Eight phases in a row, seen from the northern hemisphere (waxing lit on the right)."""
    w, h, n = 480, 80, 8
    c = Canvas(w, h, (10, 16, 40, 255))
    r = 26.0
    for i in range(n):
        cx, cy = 30 + i * 60, 40.0
        phase = i / n * 2 * math.pi          # 0 new, pi full

        def lit(x, y, cx=cx, cy=cy, phase=phase):
            dx, dy = x - cx, y - cy
            if dx * dx + dy * dy > r * r:
                return False
            half = math.sqrt(max(0.0, r * r - dy * dy))
            edge = half * math.cos(phase)     # terminator position
            if phase <= math.pi:               # waxing: lit from the right
                return dx >= edge
            return dx <= -edge
        c.circle(cx, cy, r, (60, 60, 70))
        c.fill(lit, (235, 235, 215), (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1))
    return c


# ---- course files -------------------------------------------------------
def main():
    os.makedirs(IMAGES, exist_ok=True)
    write_text(os.path.join(IMAGES, "sistema-solar.svg"), solar_system_svg())
    write_text(os.path.join(IMAGES, "orion.svg"), orion_svg())
    moon_phases_png().save_png(os.path.join(IMAGES, "fases.png"), alpha=False)

    write_text(os.path.join(DOC, "present.htm"),
               page("Presentación del curso", PRESENT).replace(
                   "<h1>Presentación del curso</h1>", "<h1>Introducción a la astronomía</h1>"))
    for depth, title, name in OUTLINE:
        write_text(os.path.join(DOC, name), page(title, PAGES[name], STYLES.get(name)))

    outline = "".join("\t" * depth + title + "\r\n" for depth, title, _ in OUTLINE)
    write_text(os.path.join(COURSE, "indices.dat"), outline, "cp1252")
    write_text(os.path.join(COURSE, "paginas.txt"),
               "".join(name + "\r\n" for _, _, name in OUTLINE), "ascii")


if __name__ == "__main__":
    main()
