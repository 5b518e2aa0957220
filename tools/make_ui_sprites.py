#!/usr/bin/env python3
"""Writes the race interface's sprites into assets/resources/Sprites/UI/.

White shapes with soft edges (the interface tints them), each with a "<name>.sprite.json" that gives its
9-slice border where it stretches: rounded panels and buttons, a pill for bars, a disc, the speedometer's
tick ring and needle, and the wrong-way sign. Standard library only.

Run from anywhere: python3 tools/make_ui_sprites.py
"""
import json
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "assets", "resources", "Sprites", "UI")
SS = 4  # samples per pixel side for the soft edges


def write_png(path, width, height, pixels):
    """pixels: rows from the top, each a list of (r, g, b, a) bytes."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(width, height, shade):
    """shade(x, y) -> (grey 0..1, alpha 0..1) at a point (y down, pixel units); supersampled."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            g_sum = a_sum = 0.0
            for sy in range(SS):
                for sx in range(SS):
                    g, a = shade(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                    g_sum += g * a
                    a_sum += a
            n = SS * SS
            alpha = a_sum / n
            grey = g_sum / a_sum if a_sum > 0 else 1.0
            v = int(round(max(0.0, min(1.0, grey)) * 255))
            row.append((v, v, v, int(round(max(0.0, min(1.0, alpha)) * 255))))
        rows.append(row)
    return rows


def rounded_box_distance(x, y, w, h, r):
    """Signed distance from a point to a rounded rectangle [0, w] x [0, h] with corner radius r."""
    qx = abs(x - w / 2) - (w / 2 - r)
    qy = abs(y - h / 2) - (h / 2 - r)
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - r


def save(name, width, height, shade, border=None, pivot=None):
    write_png(os.path.join(OUT, name + ".png"), width, height, render(width, height, shade))
    settings = {}
    if border:
        settings["border"] = border
    if pivot:
        settings["pivot"] = pivot
    path = os.path.join(OUT, name + ".sprite.json")
    if settings:
        with open(path, "w") as f:
            json.dump(settings, f)
            f.write("\n")
    elif os.path.exists(path):
        os.remove(path)


def panel(x, y):
    # A flat rounded panel: the colour comes from the image.
    d = rounded_box_distance(x, y, 64, 64, 16)
    return 1.0, max(0.0, min(1.0, 0.5 - d))


def button(x, y):
    # A rounded button: lighter at the top, a thin bright rim, so it reads as pressable on any colour.
    d = rounded_box_distance(x, y, 64, 64, 20)
    alpha = max(0.0, min(1.0, 0.5 - d))
    grey = 1.0 - 0.22 * (y / 64)
    if d > -2.5:
        grey = 1.0
    return grey, alpha


def pill(x, y):
    d = rounded_box_distance(x, y, 256, 32, 15.5)
    return 1.0, max(0.0, min(1.0, 0.5 - d))


def disc(x, y):
    d = math.hypot(x - 64, y - 64) - 63
    return 1.0, max(0.0, min(1.0, 0.5 - d))


# The speedometer: the needle points left at rest and turns clockwise; its angle is the race interface's
# (-20 at a standstill, 220 at the top of the dial), shown here as the direction 180 - angle degrees.
GAUGE = 256
NEEDLE_MIN, NEEDLE_MAX = -20.0, 220.0


def ticks(x, y):
    cx = cy = GAUGE / 2
    dx, dy = x - cx, cy - y  # y up
    radius = math.hypot(dx, dy)
    if radius < 1:
        return 1.0, 0.0
    direction = math.degrees(math.atan2(dy, dx))
    needle = (180.0 - direction) % 360.0
    if needle > 300:
        needle -= 360.0  # -20 lies just below the left
    alpha = 0.0
    # The arc the needle sweeps.
    if NEEDLE_MIN <= needle <= NEEDLE_MAX and 110 <= radius <= 116:
        alpha = 0.55
    # Ticks: 13 major (every 20 degrees of needle), minor halfway.
    for k in range(25):
        a = NEEDLE_MIN + k * (NEEDLE_MAX - NEEDLE_MIN) / 24
        major = k % 2 == 0
        inner = 92 if major else 102
        width = 2.6 if major else 1.6
        d_dir = math.radians(180.0 - a)
        ux, uy = math.cos(d_dir), math.sin(d_dir)
        along = dx * ux + dy * uy
        across = abs(-dx * uy + dy * ux)
        if inner <= along <= 120 and across <= width:
            alpha = 1.0
    return 1.0, alpha


def needle(x, y):
    # 128 x 16, tip on the left, hub on the right (the pivot).
    t = x / 128
    half = 1.2 + 4.8 * t
    d = abs(y - 8) - half
    alpha = max(0.0, min(1.0, 0.5 - d))
    hub = math.hypot(x - 120, y - 8) - 7.5
    alpha = max(alpha, max(0.0, min(1.0, 0.5 - hub)))
    return 1.0, alpha


def warning(x, y):
    # A rounded triangle with an exclamation mark cut out, 128 x 128.
    cx = 64
    top, bottom = 10, 116
    half_width = (y - top) / (bottom - top) * 58
    inside = top <= y <= bottom and abs(x - cx) <= half_width
    alpha = 1.0 if inside else 0.0
    bar = abs(x - cx) <= 6 and 40 <= y <= 86
    dot = math.hypot(x - cx, y - 100) <= 7
    if inside and (bar or dot):
        return 0.0, 1.0  # black mark on the white sign
    return 1.0, alpha


def main():
    os.makedirs(OUT, exist_ok=True)
    save("RoundedPanel", 64, 64, panel, border=[20, 20, 20, 20])
    save("RoundedButton", 64, 64, button, border=[24, 24, 24, 24])
    save("Pill", 256, 32, pill, border=[16, 0, 16, 0])
    save("Disc", 128, 128, disc)
    save("GaugeTicks", GAUGE, GAUGE, ticks)
    save("Needle", 128, 16, needle, pivot=[0.9375, 0.5])
    save("Warning", 128, 128, warning)
    print("wrote", os.path.normpath(OUT))


if __name__ == "__main__":
    main()
