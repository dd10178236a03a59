"""Small RGBA canvas with anti-aliased shape filling and a PNG writer.

Only the Python standard library is used.  Shapes are given as predicates
(x, y) -> bool in pixel coordinates; every pixel is sampled on an N x N grid
and the covered fraction is blended in with the shape's colour.
"""
import math
import struct
import zlib


class Canvas:
    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.w = width
        self.h = height
        self.px = [list(map(float, background)) for _ in range(width * height)]

    # ---- pixel access -------------------------------------------------
    def get(self, x, y):
        return tuple(int(round(c)) for c in self.px[y * self.w + x])

    def set(self, x, y, rgba):
        if 0 <= x < self.w and 0 <= y < self.h:
            r, g, b = rgba[:3]
            a = rgba[3] if len(rgba) > 3 else 255
            self.px[y * self.w + x] = [float(r), float(g), float(b), float(a)]

    def blend(self, x, y, rgb, alpha):
        """Source-over blend of colour rgb with opacity alpha (0..1)."""
        if alpha <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        p = self.px[y * self.w + x]
        da = p[3] / 255.0
        oa = alpha + da * (1 - alpha)
        if oa <= 0:
            return
        for i in range(3):
            p[i] = (rgb[i] * alpha + p[i] * da * (1 - alpha)) / oa
        p[3] = oa * 255.0

    # ---- shapes -------------------------------------------------------
    def fill(self, inside, colour, bbox=None, samples=4, opacity=1.0):
        """Fill the shape described by predicate inside(x, y).

        colour is an (r, g, b) tuple or a function (x, y) -> (r, g, b)."""
        x0, y0, x1, y1 = bbox if bbox else (0, 0, self.w, self.h)
        x0 = max(0, int(math.floor(x0)))
        y0 = max(0, int(math.floor(y0)))
        x1 = min(self.w, int(math.ceil(x1)))
        y1 = min(self.h, int(math.ceil(y1)))
        step = 1.0 / samples
        offs = [(i + 0.5) * step for i in range(samples)]
        for y in range(y0, y1):
            for x in range(x0, x1):
                hit = 0
                for oy in offs:
                    for ox in offs:
                        if inside(x + ox, y + oy):
                            hit += 1
                if hit:
                    c = colour(x + 0.5, y + 0.5) if callable(colour) else colour
                    self.blend(x, y, c, opacity * hit / (samples * samples))

    def circle(self, cx, cy, r, colour, **kw):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour,
                  (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1), **kw)

    def ellipse(self, cx, cy, rx, ry, colour, **kw):
        self.fill(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1, colour,
                  (cx - rx - 1, cy - ry - 1, cx + rx + 1, cy + ry + 1), **kw)

    def ring(self, cx, cy, r_in, r_out, colour, **kw):
        self.fill(lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out,
                  colour, (cx - r_out - 1, cy - r_out - 1, cx + r_out + 1, cy + r_out + 1), **kw)

    def rect(self, x0, y0, x1, y1, colour, **kw):
        """Pixels x0..x1, y0..y1 inclusive."""
        self.fill(lambda x, y: x0 <= x < x1 + 1 and y0 <= y < y1 + 1, colour, (x0, y0, x1 + 1, y1 + 1), **kw)

    def round_rect(self, x0, y0, x1, y1, r, colour, **kw):
        """Pixels x0..x1, y0..y1 inclusive, corners rounded with radius r."""
        def inside(x, y):
            if not (x0 <= x < x1 + 1 and y0 <= y < y1 + 1):
                return False
            cx = min(max(x, x0 + r), x1 + 1 - r)
            cy = min(max(y, y0 + r), y1 + 1 - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        self.fill(inside, colour, (x0, y0, x1 + 1, y1 + 1), **kw)

    def polygon(self, pts, colour, **kw):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        self.fill(lambda x, y: point_in_polygon(x, y, pts), colour,
                  (min(xs), min(ys), max(xs) + 1, max(ys) + 1), **kw)

    def line(self, ax, ay, bx, by, width, colour, **kw):
        hw = width / 2.0
        self.fill(lambda x, y: seg_dist(x, y, ax, ay, bx, by) <= hw, colour,
                  (min(ax, bx) - hw - 1, min(ay, by) - hw - 1,
                   max(ax, bx) + hw + 1, max(ay, by) + hw + 1), **kw)

    # ---- output -------------------------------------------------------
    def png_bytes(self, alpha=True):
        rows = []
        for y in range(self.h):
            row = bytearray([0])
            for x in range(self.w):
                p = self.get(x, y)
                row += bytes(max(0, min(255, c)) for c in (p if alpha else p[:3]))
            rows.append(bytes(row))
        raw = b"".join(rows)
        colour_type = 6 if alpha else 2

        def chunk(tag, data):
            return (struct.pack(">I", len(data)) + tag + data +
                    struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))
        return (b"\x89PNG\r\n\x1a\n" +
                chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, colour_type, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))

    def save_png(self, path, alpha=True):
        with open(path, "wb") as f:
            f.write(self.png_bytes(alpha))

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.w, self.h))
            for y in range(self.h):
                for x in range(self.w):
                    f.write(bytes(max(0, min(255, c)) for c in self.get(x, y)[:3]))

    def scaled(self, factor, backdrop=(255, 255, 255)):
        """A copy enlarged by pixel replication, flattened on a backdrop (for inspection)."""
        out = Canvas(self.w * factor, self.h * factor, backdrop + (255,))
        for y in range(self.h):
            for x in range(self.w):
                r, g, b, a = self.get(x, y)
                for yy in range(factor):
                    for xx in range(factor):
                        out.blend(x * factor + xx, y * factor + yy, (r, g, b), a / 255.0)
        return out


def point_in_polygon(x, y, pts):
    inside = False
    n = len(pts)
    j = n - 1
    for i in range(n):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    l2 = dx * dx + dy * dy
    t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / l2))
    qx, qy = ax + t * dx, ay + t * dy
    return math.hypot(px - qx, py - qy)


def from_rows(rows, palette):
    """Canvas from pixel-art rows: one character per pixel, looked up in palette."""
    c = Canvas(len(rows[0]), len(rows))
    for y, row in enumerate(rows):
        assert len(row) == c.w, (y, row, len(row), c.w)
        for x, ch in enumerate(row):
            c.set(x, y, palette[ch])
    return c
