#!/usr/bin/env python3
"""Writes the shipped track files, assets/tracks/*.json, from layouts of straights and arcs.

A track file is a closed ring of control points (see src/content/track_definition.h); the game smooths
them into the road. Laying points out by hand makes it hard to keep bends round and grades gentle, so
each shipped track is written here as a turtle walk — straights and arcs of a given radius — with two of
its straights left open, whose lengths are solved so the walk closes on itself. Every arc is entered and
left through an easement (curvature growing evenly from zero), as on a real road: a smoothed line cannot
follow a bend whose curvature jumps, and would tighten it by a third where the straight meets it. The
walk is then sampled into control points, closer where it bends, and an elevation profile (smooth steps
between keyframes) is laid over it.

The checks here are the designer's: every radius, grade and width comes out of the layout, and the walk
must not run into itself except where a track is meant to cross itself on a bridge. The game checks the
smoothed line again when it builds the track.

Run from anywhere: python3 tools/track_make_shipped.py [--preview DIR]   (DIR gets a top view per track)
"""
import json
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "assets", "tracks")


# ---- the turtle ------------------------------------------------------------------------------------

class Straight:
    def __init__(self, length=None, **attrs):
        self.length, self.attrs = length, attrs


class Arc:
    """An arc of `radius`, turning `angle` degrees (positive to the right), easements included."""

    def __init__(self, radius, angle, **attrs):
        self.radius, self.angle, self.attrs = radius, angle, attrs


def S(length=None, **attrs):
    return Straight(length, **attrs)


def R(radius, angle, **attrs):
    return Arc(radius, abs(angle), **attrs)


def L(radius, angle, **attrs):
    return Arc(radius, -abs(angle), **attrs)


class Piece:
    """A stretch whose curvature runs evenly from k0 to k1 (1/m, positive to the right)."""

    def __init__(self, length, k0, k1, origin, attrs):
        self.length, self.k0, self.k1, self.origin, self.attrs = length, k0, k1, origin, attrs

    @property
    def radius(self):
        k = max(abs(self.k0), abs(self.k1))
        return None if k == 0 else 1 / k


def expand(layout):
    """The walk's pieces: straights as they are; each arc as an easement in, the arc, an easement out.
    The easements turn as much as they take from the arc, so the arc's angle is kept."""
    pieces = []
    for i, item in enumerate(layout):
        if isinstance(item, Straight):
            pieces.append(Piece(item.length, 0.0, 0.0, i, item.attrs))
            continue
        k = math.copysign(1 / item.radius, item.angle)
        total = item.radius * math.radians(abs(item.angle))
        ease = min(max(0.6 * item.radius, 10.0), 60.0, 0.4 * total)
        pieces += [Piece(ease, 0.0, k, i, item.attrs), Piece(total - ease, k, k, i, item.attrs),
                   Piece(ease, k, 0.0, i, item.attrs)]
    return pieces


def advance(p, x, z, h, d):
    """Where piece p, entered at (x, z) with heading h (degrees from +z towards +x), is after distance d."""
    def heading(t):
        return h + math.degrees(p.k0 * t + (p.k1 - p.k0) * t * t / (2 * p.length)) if p.length > 0 else h
    if p.k0 == 0 and p.k1 == 0:
        a = math.radians(h)
        return x + math.sin(a) * d, z + math.cos(a) * d, h
    n = max(1, int(math.ceil(d / 0.25)))
    step = d / n
    for j in range(n):
        a = math.radians(heading((j + 0.5) * step))
        x += math.sin(a) * step
        z += math.cos(a) * step
    return x, z, heading(d)


def walk(pieces, start=(0.0, 0.0), heading=0.0):
    """Start point, heading and start distance of every piece; and where the walk ends."""
    x, z, h, s = start[0], start[1], heading, 0.0
    out = []
    for p in pieces:
        out.append((x, z, h, s))
        x, z, h = advance(p, x, z, h, p.length)
        s += p.length
    return out, (x, z, h, s)


def close(pieces):
    """Solves the lengths of the two straights left open (length None) so the walk ends where it began."""
    open_ = [i for i, p in enumerate(pieces) if p.length is None]
    if not open_:
        starts, end = walk(pieces)
        assert math.hypot(end[0], end[1]) < 1e-6 and abs(abs(end[2]) - 360) < 1e-6, "the layout does not close"
        return starts, end[3]
    assert len(open_) == 2, "a layout closes by itself or leaves two straights open"
    for i in open_:
        pieces[i].length = 0.0
    starts, end = walk(pieces)
    total_turn = end[2]
    assert abs(total_turn) < 1e-6 or abs(abs(total_turn) - 360) < 1e-6, f"the layout turns {total_turn} degrees"
    ex, ez = end[0], end[1]
    (ua, ub) = [(math.sin(math.radians(starts[i][2])), math.cos(math.radians(starts[i][2]))) for i in open_]
    det = ua[0] * ub[1] - ua[1] * ub[0]
    assert abs(det) > 1e-6, "the open straights are parallel"
    a = (-ex * ub[1] + ez * ub[0]) / det
    b = (-ua[0] * ez + ua[1] * ex) / det
    assert a > 10 and b > 10, f"the open straights come out {a:.1f} m and {b:.1f} m long"
    pieces[open_[0]].length, pieces[open_[1]].length = a, b
    starts, end = walk(pieces)
    assert math.hypot(end[0], end[1]) < 1e-6
    return starts, end[3]


def sample_line(pieces, starts, step=2.0):
    """Centre-line samples (s, x, z, piece index) every `step` metres."""
    out = []
    for i, (p, (x, z, h, s0)) in enumerate(zip(pieces, starts)):
        n = max(1, int(math.ceil(p.length / step)))
        px, pz, ph = x, z, h
        for k in range(n):
            out.append((s0 + p.length * k / n, px, pz, i))
            # walk on from the last sample rather than from the piece's start
            sub = Piece(p.length, p.k0 + (p.k1 - p.k0) * k / n, p.k0 + (p.k1 - p.k0) * (k + 1) / n, p.origin, p.attrs)
            sub.length = p.length / n
            px, pz, ph = advance(sub, px, pz, ph, sub.length)
    return out


def elevation_at(keys, length, s):
    """Smooth steps (cosine) between keyframes (s, height), around the loop."""
    keys = sorted((k[0] % length, k[1]) for k in keys)
    s %= length
    ext = [(keys[-1][0] - length, keys[-1][1])] + keys + [(keys[0][0] + length, keys[0][1])]
    for (s0, h0), (s1, h1) in zip(ext, ext[1:]):
        if s0 <= s <= s1:
            u = 0.0 if s1 == s0 else (s - s0) / (s1 - s0)
            return h0 + (h1 - h0) * (1 - math.cos(math.pi * u)) / 2
    return keys[0][1]


def max_grade(keys, length):
    keys = sorted((k[0] % length, k[1]) for k in keys)
    ext = keys + [(keys[0][0] + length, keys[0][1])]
    return max(math.pi / 2 * abs(h1 - h0) / (s1 - s0) for (s0, h0), (s1, h1) in zip(ext, ext[1:]))


# ---- control points --------------------------------------------------------------------------------

def control_points(pieces, starts, length, keys, width):
    """Points along the walk, evenly spaced where the walk bends: a spline through points of uneven
    spacing bends sharply where a straight meets an arc, so the spacing only changes well away from
    any arc (a quarter of the radius on and near arcs, and half an easement, at most 45 m)."""

    def piece_at(s):
        for i, (p, st) in enumerate(zip(pieces, starts)):
            if st[3] <= s < st[3] + p.length:
                return i
        return len(pieces) - 1

    def step_at(s):
        best = 45.0
        for p, st in zip(pieces, starts):
            a, b = st[3], st[3] + p.length
            for shift in (-length, 0.0, length):  # the loop wraps
                if a + shift < s + 50 and b + shift > s - 50 and p.radius is not None and p.radius < 1e6:
                    best = min(best, 0.25 * p.radius, 20.0, max(0.5 * p.length, 4.0))
        return best

    at = [0.0]
    while at[-1] + step_at(at[-1]) < length - 0.5 * step_at(at[-1]):
        at.append(at[-1] + step_at(at[-1]))
    points = []
    last_surface = None
    for s in at:
        i = piece_at(s)
        p, (x, z, h, s0) = pieces[i], starts[i]
        px, pz, _ = advance(p, x, z, h, s - s0)
        pt = {"x": round(px, 2), "z": round(pz, 2), "elevation": round(elevation_at(keys, length, s), 2),
              "width": p.attrs.get("width", width)}
        bank = p.attrs.get("bank", 0)
        if bank:
            pt["bank"] = bank
        surface = p.attrs.get("surface", "Asphalt")
        if surface != last_surface and not (last_surface is None and surface == "Asphalt"):
            pt["surface"] = surface
        last_surface = surface
        if p.attrs.get("hairpin"):
            pt["hairpin"] = True
        points.append(pt)
    return points


def crossings(samples):
    """Places where the centre line crosses itself: (s1, s2, x, z) for each pair of crossing pieces."""
    found = []
    n = len(samples)
    for i in range(n):
        a0, a1 = samples[i], samples[(i + 1) % n]
        for j in range(i + 2, n):
            if (j + 1) % n == i:
                continue
            b0, b1 = samples[j], samples[(j + 1) % n]
            d = (a1[1] - a0[1]) * (b1[2] - b0[2]) - (a1[2] - a0[2]) * (b1[1] - b0[1])
            if abs(d) < 1e-12:
                continue
            t = ((b0[1] - a0[1]) * (b1[2] - b0[2]) - (b0[2] - a0[2]) * (b1[1] - b0[1])) / d
            u = ((b0[1] - a0[1]) * (a1[2] - a0[2]) - (b0[2] - a0[2]) * (a1[1] - a0[1])) / d
            if 0 <= t < 1 and 0 <= u < 1:
                found.append((a0[0] + t * (a1[0] - a0[0]), b0[0] + u * (b1[0] - b0[0]),
                              a0[1] + t * (a1[1] - a0[1]), a0[2] + t * (a1[2] - a0[2])))
    return found


def closest_approach(samples, length, keys, corridor, ignore_crossings=()):
    """The smallest horizontal distance between parts of the line more than 100 m apart along it,
    leaving out the neighbourhood of intended crossings; with the height difference there."""
    best = (1e9, 0, 0, 0)
    n = len(samples)
    for i in range(0, n, 2):
        for j in range(i + 1, n, 2):
            ds = abs(samples[j][0] - samples[i][0])
            ds = min(ds, length - ds)
            if ds < max(100.0, 4 * corridor):
                continue
            if any(min(abs(samples[i][0] - c), length - abs(samples[i][0] - c)) < 3 * corridor for c in ignore_crossings):
                continue
            d = math.hypot(samples[i][1] - samples[j][1], samples[i][2] - samples[j][2])
            if d < best[0]:
                dh = abs(elevation_at(keys, length, samples[i][0]) - elevation_at(keys, length, samples[j][0]))
                best = (d, samples[i][0], samples[j][0], dh)
    return best


# ---- preview ---------------------------------------------------------------------------------------

def preview(path, samples, points, size=720):
    xs = [p[1] for p in samples]
    zs = [p[2] for p in samples]
    lo_x, hi_x, lo_z, hi_z = min(xs) - 30, max(xs) + 30, min(zs) - 30, max(zs) + 30
    scale = (size - 1) / max(hi_x - lo_x, hi_z - lo_z)
    w, h = int((hi_x - lo_x) * scale) + 1, int((hi_z - lo_z) * scale) + 1
    img = bytearray(b"\xff" * (w * h * 3))

    def put(x, z, c, r=1):
        px, pz = int((x - lo_x) * scale), h - 1 - int((z - lo_z) * scale)
        for dx in range(-r, r + 1):
            for dz in range(-r, r + 1):
                if 0 <= px + dx < w and 0 <= pz + dz < h:
                    o = ((pz + dz) * w + px + dx) * 3
                    img[o:o + 3] = bytes(c)

    for s in samples:
        put(s[1], s[2], (40, 40, 40))
    for k, p in enumerate(points):
        put(p["x"], p["z"], (200, 30, 30) if k else (30, 30, 220), 2)
    rows = b"".join(b"\x00" + bytes(img[y * w * 3:(y + 1) * w * 3]) for y in range(h))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


# ---- the tracks ------------------------------------------------------------------------------------

def seaside_oval():
    """Fast and flat: two long straights and two wide, banked bends."""
    pieces = [S(210), R(140, 180, bank=-8), S(420), R(140, 180, bank=-8), S(210)]
    return dict(file="seaside_oval.json", name="Seaside Oval", width=16, pieces=pieces, keys=[(0, 0, 0)],
                race={"laps": 5, "racers": 6},
                description="A fast, flat oval: two long straights and two wide banked bends.")


def canyon_circuit():
    """Technical: a switchback climb of two hairpins, esses on the way down, and tight corners."""
    pieces = [
        S(150), R(45, 90), S(200),                      # up the start straight and along the canyon wall
        R(15, 180, hairpin=True), S(120),               # first hairpin, climbing back west
        L(16, 180, hairpin=True), S(None),              # second hairpin onto the rim
        R(50, 90), S(None),                             # over the top and down the long descent
        R(60, 90), S(40), L(45, 35), R(40, 70), L(45, 35), S(40),  # esses at the bottom
        R(40, 90), S(137),                              # the last corner onto the start straight
    ]
    keys = [(0, 0, 0), (2, 1.0, 14), (4, 0.0, 14), (4, 1.0, 18), (7, 0.0, 18), (8, 0.1, 18), (16, 0.3, 0)]
    return dict(file="canyon_circuit.json", name="Canyon Circuit", width=12, pieces=pieces, keys=keys,
                race={"laps": 3, "racers": 4},
                description="A technical circuit: a switchback climb over two hairpins, then esses on the way down.")


def twin_loop():
    """A figure of eight: the second pass over the crossing is on a bridge."""
    pieces = [S(60), L(60, 135), S(60), L(60, 135), S(None), R(60, 135), S(60), R(60, 135), S(None)]
    return dict(file="twin_loop.json", name="Twin Loop", width=12, pieces=pieces, keys="bridge",
                race={"laps": 4, "racers": 6},
                description="A figure of eight whose second pass over the crossing runs on a bridge.")


def timberline():
    """Long and rolling, through the woods: a dirt stage on the far side and a grass cut on the way back."""
    pieces = [
        S(200), R(80, 30), L(80, 60), R(80, 30), S(150),                        # north, through the trees
        R(90, 90), S(None),                                                      # east
        L(50, 60, surface="Dirt"), R(42, 120, surface="Dirt"), L(55, 60, surface="Dirt"),
        S(150, surface="Dirt"), R(70, 90, surface="Dirt"), S(120, surface="Dirt"),  # the dirt stage
        S(280), R(100, 20), L(100, 40), R(100, 20), S(250),                     # south, rolling
        R(60, 90), S(150),                                                       # west
        S(120, surface="Grass"), R(45, 45, surface="Grass"), L(45, 45, surface="Grass"),  # the grass cut
        S(500), R(100, 90), S(None),                                             # back north to the line
    ]
    keys = [(0, 0, 0), (4, 0.5, 8), (6, 0.5, 3), (11, 0.0, 12), (14, 0.5, 16), (17, 1.0, 6), (19, 0.5, 10),
            (23, 0.5, 2), (25, 0.6, 0)]
    return dict(file="timberline.json", name="Timberline", width=13, pieces=pieces, keys=keys,
                race={"laps": 2, "racers": 4},
                description="A long, rolling circuit through the woods with a dirt stage and a grass cut.")


def elevation_keys(kind, starts, pieces, length, samples):
    if isinstance(kind, list):
        # keyframes at (layout item, fraction along it, height)
        begin, size = {}, {}
        for p, st in zip(pieces, starts):
            begin.setdefault(p.origin, st[3])
            size[p.origin] = size.get(p.origin, 0.0) + p.length
        keys = []
        for k in kind:
            if len(k) == 3:
                i, frac, h = k
                keys.append((begin[i] + frac * size[i], h))
            else:
                keys.append(k)
        return keys, []
    if kind == "bridge":
        cross = crossings(samples)
        assert len(cross) == 1, f"expected one crossing, found {len(cross)}"
        # the pass nearer the start line stays on the ground; the other climbs over it
        s_low, s_high = sorted(cross[0][:2], key=lambda c: min(c, length - c))
        flat = 35
        keys = [(s_low - flat, 0), (s_low + flat, 0), (s_high - flat, 9), (s_high + flat, 9)]
        return keys, [s_low, s_high]
    raise ValueError(kind)


def build(track, preview_dir=None):
    pieces = expand(track["pieces"])
    starts, length = close(pieces)
    samples = sample_line(pieces, starts)
    keys, cross = elevation_keys(track["keys"], starts, pieces, length, samples)
    grade = max_grade(keys, length)
    width = track["width"]
    corridor = width / 2 + 2.5 + 0.6
    near = closest_approach(samples, length, keys, corridor, cross)
    points = control_points(pieces, starts, length, keys, width)
    radii = [p.radius for p in pieces if p.k0 == p.k1 != 0 and not p.attrs.get("hairpin")]
    print(f"{track['file']}: {length:.0f} m, {len(points)} points, open straights "
          f"{[round(p.length, 1) for p in pieces if p.radius is None]}, min radius {min(radii):.0f} m, "
          f"max grade {grade * 100:.1f} %, closest approach {near[0]:.1f} m (at {near[1]:.0f} / {near[2]:.0f} m, "
          f"{near[3]:.1f} m apart in height)" + (f", crossing at {[round(c) for c in cross]}" if cross else ""))
    if grade > 0.07:
        sys.exit(f"{track['file']}: grades up to {grade * 100:.1f} % are too steep")
    if not (near[0] > 2 * corridor + 2 or near[3] >= 8):
        sys.exit(f"{track['file']}: the road runs into itself")
    doc = {"name": track["name"], "description": track["description"], "points": points, "race": track["race"]}
    with open(os.path.join(OUT, track["file"]), "w") as f:
        f.write("{\n")
        f.write(f' "name": {json.dumps(doc["name"])},\n "description": {json.dumps(doc["description"])},\n')
        f.write(f' "race": {json.dumps(doc["race"])},\n "points": [\n')
        f.write(",\n".join("  " + json.dumps(p) for p in points))
        f.write("\n ]\n}\n")
    if preview_dir:
        preview(os.path.join(preview_dir, track["file"].replace(".json", ".png")), samples, points)


def main():
    preview_dir = None
    if len(sys.argv) == 3 and sys.argv[1] == "--preview":
        preview_dir = sys.argv[2]
        os.makedirs(preview_dir, exist_ok=True)
    for track in (seaside_oval(), canyon_circuit(), twin_loop(), timberline()):
        build(track, preview_dir)


if __name__ == "__main__":
    main()
