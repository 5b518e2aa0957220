#!/usr/bin/env python3
# Makes the two small ground textures of the test ground (asphalt and grass) as RGBA PNG files,
# with nothing but the standard library. Deterministic: the same files every run.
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

def asphalt(x, y):
    n = noise(x, y, 1)
    g = int(58 + 30 * n)
    return (g, g, min(255, g + 4), 255)

def grass(x, y):
    n = noise(x, y, 2)
    blade = noise(x, y // 3, 3)
    return (int(40 + 30 * n), int(110 + 60 * blade), int(30 + 20 * n), 255)

out = sys.argv[1] if len(sys.argv) > 1 else "."
png(os.path.join(out, "Asphalt.png"), 64, 64, asphalt)
png(os.path.join(out, "Grass.png"), 64, 64, grass)
