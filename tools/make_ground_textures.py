#!/usr/bin/env python3
# Makes the two ground textures (asphalt and grass: the test ground's, the tracks' roads, verges and
# terrain) as tileable RGBA PNG files, with nothing but the standard library. Deterministic: the same
# files every run.
#
#   tools/make_ground_textures.py [textures folder]      (default: assets/resources/Textures)
import struct, sys, zlib, os

def png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter: none
        for x in range(width):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))

def noise(x, y, seed):
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFF) / 255.0

def smooth_noise(x, y, period, cells, seed):
    # Value noise on a lattice of `cells` per `period` pixels that wraps, so the texture tiles.
    fx, fy = x * cells / period, y * cells / period
    ix, iy = int(fx), int(fy)
    tx, ty = fx - ix, fy - iy
    tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
    def at(i, j):
        return noise(i % cells, j % cells, seed)
    top = at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx
    bottom = at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx
    return top * (1 - ty) + bottom * ty

SIZE = 128

def asphalt(x, y):
    # Fine grain with a few light stones, over a faint patchiness, so it reads as tarmac without
    # blotches when it repeats every few metres.
    grain = noise(x, y, 1)
    patch = smooth_noise(x, y, SIZE, 8, 4)
    g = 74 + 14 * grain + 10 * patch
    if noise(x, y, 5) > 0.97:
        g += 28
    g = int(min(255, g))
    return (g, g, min(255, g + 3), 255)

def grass(x, y):
    blade = noise(x, y // 2, 3)
    patch = smooth_noise(x, y, SIZE, 4, 6)
    r = 66 + 18 * blade + 14 * patch
    g = 128 + 30 * blade + 18 * patch
    b = 46 + 12 * blade
    return (int(r), int(g), int(b), 255)

if __name__ == "__main__":
    # The PNG writer and the tiling noise are shared with the other texture tools, which import them.
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets", "resources",
                                                              "Textures")
    png(os.path.join(out, "Asphalt.png"), SIZE, SIZE, asphalt)
    png(os.path.join(out, "Grass.png"), SIZE, SIZE, grass)
