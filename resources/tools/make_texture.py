#!/usr/bin/env python3
"""Makes the band strip's background: a 42 x 36 pale green speckled texture
that tiles seamlessly, stored as a baseline JPEG (resources/textures/band.jpg).

The pixels are generated here; ffmpeg does the JPEG encoding."""
import os
import random
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngcanvas import Canvas  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "textures")
W, H = 42, 36
BASE = (204, 232, 190)


def texture():
    rnd = random.Random(1998)
    # soft mottling: white noise blurred with wrap-around, so the edges meet
    noise = [[rnd.uniform(-1, 1) for _ in range(W)] for _ in range(H)]
    soft = [[0.0] * W for _ in range(H)]
    for y in range(H):
        for x in range(W):
            acc = 0.0
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    acc += noise[(y + dy) % H][(x + dx) % W]
            soft[y][x] = acc / 9.0
    img = [[[BASE[i] + 14 * soft[y][x] for i in range(3)] for x in range(W)] for y in range(H)]
    # speckles: small darker and lighter green dots, wrapped at the edges
    for _ in range(95):
        x, y = rnd.randrange(W), rnd.randrange(H)
        dark = rnd.random() < 0.7
        delta = (-rnd.uniform(22, 45), -rnd.uniform(12, 28), -rnd.uniform(22, 45)) if dark \
            else (rnd.uniform(10, 25), rnd.uniform(8, 18), rnd.uniform(10, 25))
        cells = [(0, 0)] + ([(1, 0)] if rnd.random() < 0.35 else []) + ([(0, 1)] if rnd.random() < 0.25 else [])
        for dx, dy in cells:
            p = img[(y + dy) % H][(x + dx) % W]
            for i in range(3):
                p[i] += delta[i]
    c = Canvas(W, H)
    for y in range(H):
        for x in range(W):
            c.set(x, y, tuple(int(max(0, min(255, round(v)))) for v in img[y][x]))
    return c


def main():
    os.makedirs(OUT, exist_ok=True)
    c = texture()
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "band.ppm")
        c.save_ppm(src)
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-i", src, "-pix_fmt", "yuvj444p",
                        "-q:v", "3", os.path.join(OUT, "band.jpg")], check=True)
    if len(sys.argv) > 1:
        # a 4 x 3 tiling, enlarged, to check the seams
        tiled = Canvas(W * 4, H * 3)
        for y in range(tiled.h):
            for x in range(tiled.w):
                tiled.set(x, y, c.get(x % W, y % H))
        tiled.scaled(4).save_png(os.path.join(sys.argv[1], "band-tiled.png"))


if __name__ == "__main__":
    main()
