#!/usr/bin/env python3
"""Writes our low-poly models as glTF 2.0 binaries under assets/resources/Models/, and the shared car
materials under assets/resources/Materials/Car/.

  Models/CAR_1..CAR_4.glb  one car each: "Body" (paint, glass, trim, headlights, tail lights, one
                           primitive per material), "BrakeLight" (one lens, shown while braking),
                           "Plate", spoilers "s1".."s10", exhausts "egzoz1".."egzoz10", hood scoops
                           "k1".."k10", roof scoops "t1".."t7", and the cockpit: "Dash", "SteeringWheel",
                           "SpeedNeedle", "RpmNeedle".
  Models/Wheels.glb        tyre + rim, stock ("Stock_L", "Stock_R") and ten rim styles ("Rim1_L" ..
                           "Rim10_R"); _L wheels show their rim to the left, _R to the right.

Every mesh has a node of the same name. Body parts are modelled in the car's own frame (x right, y up,
z forward, the ground at y = 0), so a part object at the body's origin puts them in place; the wheel,
brake-light, plate, steering-wheel and needle meshes are modelled around their own pivot, and their
node's translation says where that pivot sits on the car. tools/make_player_cars.py reads the same
tables, so the templates and the models agree.

glTF is right-handed, our world left-handed: the file stores x mirrored and triangles turned round, as
any glTF tool expects, and the game's loader turns them back. Standard library only; run
python3 tools/make_models.py, then tools/make_player_cars.py and tools/make_opponents.py.
"""
import json
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(HERE, "..", "assets", "resources")

# ---- colours -------------------------------------------------------------------------------------

def hexcolour(h, a=1.0):
    h = h.lstrip("#")
    return [int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4)] + [a]


# name: (colour, metallic, roughness, unlit)
SHARED = {
    "Glass": (hexcolour("#1B2A3A"), 0.0, 0.15, False),
    "Trim": (hexcolour("#22252B"), 0.0, 0.6, False),
    "Headlight": (hexcolour("#FFF6D8"), 0.0, 0.2, True),
    "Taillight": (hexcolour("#7A1010"), 0.0, 0.3, False),
    "BrakeGlow": (hexcolour("#FF2A1A"), 0.0, 0.2, True),
    "Chrome": (hexcolour("#D9DEE4"), 1.0, 0.2, False),
    "Plate": (hexcolour("#F4F1E6"), 0.0, 0.5, False),
    "Rubber": (hexcolour("#1C1C1E"), 0.0, 0.9, False),
    "Interior": (hexcolour("#2E3138"), 0.0, 0.8, False),
    "Gauge": (hexcolour("#F2F2F2"), 0.0, 0.5, True),
    "Needle": (hexcolour("#FF3B1F"), 0.0, 0.4, True),
}
BODY_MATERIALS = ["Paint", "Glass", "Trim", "Headlight", "Taillight"]  # the Body mesh's primitives, in order

# Opponents' paint, one material each (Materials/Car/Paint_<name>.mat.json).
OPPONENT_PAINT = {"Rival_1": "#2FB344", "Rival_2": "#8E44D8", "Rival_3": "#F2F2F2", "Rival_4": "#14161A"}

# ---- the four cars ---------------------------------------------------------------------------------
# Lengths in metres in the car's frame. The collision box is 1.8 × 1.0 × 4.2 centred at y = 0.8; the
# wheels sit at x ±0.8, z ±1.35 with a 0.34 m radius, so the arches open above y = 0.72 around them.
CARS = {
    1: {  # hatch: short bonnet, tall cabin reaching far back, chopped tail
        "paint": "#E8322B", "accent": "#FFFFFF",
        "nose": (2.05, 0.62), "hood": (1.0, 0.86), "belt": 0.9, "tail": (-2.0, 0.98),
        "cabin": (0.95, -1.75), "roof": (0.25, -1.65, 1.48), "width": 0.86, "roofWidth": 0.66,
        "eye": 1.18, "seat": -0.36,
    },
    2: {  # muscle coupe: long bonnet, cabin set back, fastback, high flanks
        "paint": "#FF8A1F", "accent": "#14161A",
        "nose": (2.1, 0.72), "hood": (0.55, 0.92), "belt": 0.95, "tail": (-2.1, 0.95),
        "cabin": (0.5, -1.45), "roof": (-0.15, -0.75, 1.36), "width": 0.9, "roofWidth": 0.62,
        "eye": 1.13, "seat": -0.38, "stripes": True,
    },
    3: {  # low sports car: wedge nose, long raked screen, low roof
        "paint": "#FFD21F", "accent": "#14161A",
        "nose": (2.1, 0.5), "hood": (0.75, 0.78), "belt": 0.82, "tail": (-2.05, 0.88),
        "cabin": (0.85, -1.25), "roof": (-0.05, -0.6, 1.22), "width": 0.88, "roofWidth": 0.6,
        "eye": 1.04, "seat": -0.36,
    },
    4: {  # rally wedge: low nose rising to a high tail, upright cabin, short overhangs
        "paint": "#1E90FF", "accent": "#FFFFFF",
        "nose": (2.0, 0.52), "hood": (0.85, 0.86), "belt": 0.98, "tail": (-2.0, 1.1),
        "cabin": (0.85, -1.5), "roof": (0.15, -1.35, 1.5), "width": 0.86, "roofWidth": 0.68,
        "eye": 1.2, "seat": -0.37, "rally": True,
    },
}
WHEEL_X, WHEEL_Z, WHEEL_R, WHEEL_W = 0.8, 1.35, 0.34, 0.25
ARCH_Y = 0.72  # bottom of the body over the wheels
SILL_Y = 0.3   # bottom of the body between and beyond them
INNER_X = 0.6  # half width of the body's core inside the wheels


def tail_light_pos(c):
    """Where each brake-light lens sits (x of the right one, y, z)."""
    tz, ty = c["tail"]
    return (c["width"] - 0.22, ty - 0.12, tz - 0.012)


def plate_pos(c, front):
    if front:
        nz, ny = c["nose"]
        return (0.0, ny * 0.5 + 0.12, nz + 0.002)
    tz, ty = c["tail"]
    return (0.0, (ty + SILL_Y) * 0.5, tz - 0.002)


def cockpit(c):
    """Pivots of the steering wheel and the two needles, the back of the dash, and the driver's eye."""
    cz = c["cabin"][0]
    seat = c["seat"]
    dash_back = cz - 0.5
    gauge_y = c["belt"] + 0.08
    return {
        "dashBack": dash_back,
        "wheel": (seat, c["belt"] - 0.02, dash_back - 0.22),
        "speed": (seat - 0.1, gauge_y, dash_back - 0.012),
        "rpm": (seat + 0.1, gauge_y, dash_back - 0.012),
        "eye": (seat, c["eye"], dash_back - 0.8),
    }


# ---- geometry ----------------------------------------------------------------------------------------

class Builder:
    """Flat-shaded triangles grouped by material, in the game's frame (left-handed)."""

    def __init__(self):
        self.groups = {}  # material -> list of (positions, normal)

    def poly(self, material, pts, outward_hint=None):
        pts = [tuple(float(v) for v in p) for p in pts]
        n = newell(pts)
        if outward_hint is not None:
            centre = [sum(p[i] for p in pts) / len(pts) for i in range(3)]
            out = [centre[i] - outward_hint[i] for i in range(3)]
            if dot(n, out) < 0:
                pts.reverse()
                n = [-v for v in n]
        ln = math.sqrt(dot(n, n))
        if ln < 1e-9:
            return
        n = [v / ln for v in n]
        self.groups.setdefault(material, []).append((pts, n))

    def loft(self, material, rings, caps=True):
        """Quads between consecutive rings of equal length, closed by end caps; faces point away from
        the solid's centre."""
        allpts = [p for r in rings for p in r]
        centre = [sum(p[i] for p in allpts) / len(allpts) for i in range(3)]
        for a, b in zip(rings, rings[1:]):
            m = len(a)
            for i in range(m):
                j = (i + 1) % m
                quad = [a[i], a[j], b[j], b[i]]
                if area(quad) > 1e-10:
                    self.poly(material, quad, centre)
        if caps:
            self.poly(material, rings[0], centre)
            self.poly(material, rings[-1], centre)

    def box(self, material, lo, hi):
        (x0, y0, z0), (x1, y1, z1) = lo, hi
        self.loft(material, [[(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0)],
                             [(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)]])

    def cylinder(self, material, axis, centre, radius, length, sides=12, radius2=None, start=0.0):
        """A cylinder (or frustum) along axis "x", "y" or "z" from centre - length/2 to + length/2."""
        r2 = radius if radius2 is None else radius2
        rings = []
        for t, r in ((-0.5, radius), (0.5, r2)):
            ring = []
            for k in range(sides):
                a = start + 2 * math.pi * k / sides
                u, v = math.cos(a) * r, math.sin(a) * r
                ring.append(along(axis, centre, t * length, u, v))
            rings.append(ring)
        self.loft(material, rings)

    def mesh_primitives(self, order):
        out = []
        for material in order:
            faces = self.groups.get(material)
            if not faces:
                continue
            pos, nrm, uv, idx = [], [], [], []
            for pts, n in faces:
                base = len(pos)
                for p in pts:
                    pos.append(p)
                    nrm.append(n)
                    # A box projection along the face's main axis: enough for a decal or a texture later.
                    ax = max(range(3), key=lambda i: abs(n[i]))
                    u, v = [p[i] for i in range(3) if i != ax]
                    uv.append((u, v))
                for k in range(1, len(pts) - 1):
                    idx += [base, base + k, base + k + 1]
            out.append((material, pos, nrm, uv, idx))
        return out

    def materials(self):
        return list(self.groups.keys())


def along(axis, centre, t, u, v):
    cx, cy, cz = centre
    if axis == "x":
        return (cx + t, cy + u, cz + v)
    if axis == "y":
        return (cx + u, cy + t, cz + v)
    return (cx + u, cy + v, cz + t)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def newell(pts):
    n = [0.0, 0.0, 0.0]
    for i, p in enumerate(pts):
        q = pts[(i + 1) % len(pts)]
        n[0] += (p[1] - q[1]) * (p[2] + q[2])
        n[1] += (p[2] - q[2]) * (p[0] + q[0])
        n[2] += (p[0] - q[0]) * (p[1] + q[1])
    # Newell gives the normal of a counter-clockwise polygon in a right-handed sense; our triangles
    # are (a, b, c) with cross(b - a, c - a) pointing out, which is the same vector.
    return n


def area(pts):
    n = newell(pts)
    return math.sqrt(dot(n, n))


def section(z, half, bottom, top, chamfer=0.07):
    """A body cross-section at z: straight flanks, a chamfered top edge."""
    ch = min(chamfer, (top - bottom) * 0.4)
    return [(-half, bottom, z), (half, bottom, z), (half, top - ch, z), (half - ch, top, z),
            (-half + ch, top, z), (-half, top - ch, z)]


# ---- the car body ----------------------------------------------------------------------------------

def car_body(c):
    b = Builder()
    w = c["width"]
    nz, ny = c["nose"]
    hz, hy = c["hood"]
    tz, ty = c["tail"]
    belt = c["belt"]

    def top_at(z):
        """The body's top line (bonnet, flanks and boot) along z, never below the wheel arches."""
        y = line_at(z)
        if abs(abs(z) - WHEEL_Z) <= 0.4401:
            y = max(y, ARCH_Y + 0.06)
        return y

    def line_at(z):
        pts = [(tz, ty), (c["cabin"][1], belt + (ty - belt) * 0.3), (hz, hy), (nz, ny)]
        pts.sort()
        if z <= pts[0][0]:
            return pts[0][1]
        for (z0, y0), (z1, y1) in zip(pts, pts[1:]):
            if z <= z1:
                return y0 + (y1 - y0) * (z - z0) / (z1 - z0)
        return pts[-1][1]

    fa, fb = WHEEL_Z - 0.44, WHEEL_Z + 0.44  # front arch
    ra, rb = -WHEEL_Z - 0.44, -WHEEL_Z + 0.44  # rear arch
    nose_tip = nz
    # Outer shell in four runs: nose, over the front wheels, the middle, over the rear wheels, the tail.
    runs = [
        (fb, nose_tip, SILL_Y + 0.04, w - 0.04),
        (fa, fb, ARCH_Y, w),
        (rb, fa, SILL_Y, w),
        (ra, rb, ARCH_Y, w),
        (tz, ra, SILL_Y + 0.06, w - 0.03),
    ]
    for z0, z1, bottom, half in runs:
        steps = 2 if z1 - z0 > 1.0 else 1
        rings = []
        for k in range(steps + 1):
            z = z0 + (z1 - z0) * k / steps
            tip = 0.06 if abs(z - nose_tip) < 1e-6 or abs(z - tz) < 1e-6 else 0.0
            rings.append(section(z, half - tip, bottom, top_at(z)))
        b.loft("Paint", rings)
    # The core between the wheels, under the arches.
    for z0, z1 in ((fa, fb), (ra, rb)):
        b.loft("Trim", [section(z0, INNER_X, SILL_Y, ARCH_Y + 0.02, 0.0),
                        section(z1, INNER_X, SILL_Y, ARCH_Y + 0.02, 0.0)])

    # Glasshouse: the windows, capped by a painted roof.
    cz0, cz1 = c["cabin"]
    rz0, rz1, ry = c["roof"]
    rw = c["roofWidth"]
    base0, base1 = top_at(cz0) - 0.01, top_at(cz1) - 0.01
    glass = [[(-w + 0.06, base1, cz1), (w - 0.06, base1, cz1), (rw, ry, rz1), (-rw, ry, rz1)],
             [(-w + 0.06, base0, cz0), (w - 0.06, base0, cz0), (rw, ry, rz0), (-rw, ry, rz0)]]
    cabin_rings = [[glass[0][0], glass[0][1], glass[1][1], glass[1][0]],
                   [glass[0][3], glass[0][2], glass[1][2], glass[1][3]]]
    b.loft("Glass", [[p for p in cabin_rings[0]], [p for p in cabin_rings[1]]])
    b.loft("Paint", [section(rz1 - 0.03, rw + 0.03, ry - 0.03, ry + 0.05, 0.03),
                     section(rz0 + 0.03, rw + 0.03, ry - 0.03, ry + 0.05, 0.03)])
    # Pillars between the screens, painted: thin wedges along the glass edges.
    for sx in (-1, 1):
        for (bx, by, bz), (tx, tyy, tzz) in (((sx * (w - 0.06), base0, cz0), (sx * rw, ry, rz0)),
                                              ((sx * (w - 0.06), base1, cz1), (sx * rw, ry, rz1))):
            d = 0.05
            ring0 = [(bx - d, by, bz - d), (bx + d, by, bz - d), (bx + d, by, bz + d), (bx - d, by, bz + d)]
            ring1 = [(tx - d, tyy, tzz - d), (tx + d, tyy, tzz - d), (tx + d, tyy, tzz + d), (tx - d, tyy, tzz + d)]
            b.loft("Paint", [ring0, ring1])

    # Lights and grille on the nose, tail lights on the tail.
    lx = w - 0.24
    for sx in (-1, 1):
        b.box("Headlight", (sx * lx - 0.16, ny - 0.14, nz - 0.05), (sx * lx + 0.16, ny - 0.04, nz + 0.012))
        x, y, z = tail_light_pos(c)
        b.box("Taillight", (sx * x - 0.17, y - 0.06, tz - 0.008), (sx * x + 0.17, y + 0.06, tz + 0.05))
    b.box("Trim", (-0.42, SILL_Y + 0.12, nz - 0.05), (0.42, ny - 0.18, nz + 0.015))
    if c.get("rally"):
        # Four spot lamps on a bar across the nose, and a lamp pod on the roof.
        b.box("Trim", (-0.6, ny - 0.02, nz - 0.1), (0.6, ny + 0.02, nz - 0.04))
        for x in (-0.45, -0.15, 0.15, 0.45):
            b.cylinder("Trim", "z", (x, ny + 0.08, nz - 0.05), 0.075, 0.08, sides=10)
            b.cylinder("Headlight", "z", (x, ny + 0.08, nz - 0.005), 0.06, 0.012, sides=10)
        b.box("Trim", (-0.5, ry + 0.05, rz0 - 0.05), (0.5, ry + 0.1, rz0 + 0.1))
    if c.get("stripes"):
        # Twin racing stripes over the bonnet.
        for x in (-0.2, 0.2):
            rings = []
            for k in range(7):
                z = fa + (nz - 0.02 - fa) * k / 6  # where the shell has rings, so it lies flat on it
                y = top_at(z) + 0.004
                rings.append([(x - 0.09, y - 0.01, z), (x + 0.09, y - 0.01, z), (x + 0.09, y, z), (x - 0.09, y, z)])
            b.loft("Accent", rings)
    b.box("Trim", (-w + 0.1, SILL_Y + 0.0, tz - 0.03), (w - 0.1, SILL_Y + 0.12, tz + 0.2))
    return b


def brake_light():
    b = Builder()
    b.box("BrakeGlow", (-0.18, -0.065, -0.012), (0.18, 0.065, 0.03))
    return b


def plate():
    b = Builder()
    # The label is drawn at the object's origin facing backwards (-z); the plate sits just behind it.
    b.box("Plate", (-0.26, -0.06, 0.004), (0.26, 0.06, 0.02))
    return b


# ---- bolt-on parts ------------------------------------------------------------------------------------

def spoiler(c, v):
    b = Builder()
    tz, ty = c["tail"]
    z = tz + 0.22
    # (stand height, chord, half span, end plates, material, twin plane)
    styles = [(0.12, 0.28, 0.72, False, "Paint", False), (0.22, 0.3, 0.78, True, "Trim", False),
              (0.32, 0.34, 0.8, True, "Paint", False), (0.04, 0.22, 0.82, False, "Paint", False),
              (0.28, 0.26, 0.76, True, "Trim", True), (0.4, 0.36, 0.84, True, "Trim", False),
              (0.16, 0.4, 0.7, True, "Accent", False), (0.45, 0.3, 0.86, True, "Paint", True),
              (0.08, 0.5, 0.8, False, "Accent", False), (0.35, 0.42, 0.9, True, "Accent", True)]
    h, chord, span, plates, mat, twin = styles[v]
    top = ty + h
    for sx in (-0.45, 0.45):
        b.box("Trim", (sx - 0.03, ty - 0.01, z - 0.05), (sx + 0.03, top, z + 0.05))
    planes = [(top, chord)] + ([(top + 0.1, chord * 0.6)] if twin else [])
    for y, ch in planes:
        rake = 0.06
        b.loft(mat, [[(-span, y, z - ch / 2), (-span, y + 0.035, z - ch / 2), (-span, y + 0.05 + rake, z + ch / 2 - 0.04),
                      (-span, y + 0.01 + rake, z + ch / 2)],
                     [(span, y, z - ch / 2), (span, y + 0.035, z - ch / 2), (span, y + 0.05 + rake, z + ch / 2 - 0.04),
                      (span, y + 0.01 + rake, z + ch / 2)]])
    if plates:
        for sx in (-1, 1):
            x = sx * (span + 0.015)
            b.box("Trim", (x - 0.015, top - 0.08, z - chord / 2 - 0.04), (x + 0.015, top + 0.18, z + chord / 2 + 0.03))
    return b


def exhaust(c, v):
    b = Builder()
    tz, _ = c["tail"]
    y = SILL_Y + 0.05
    # (pipes per side, radius, square, material, length out, spread)
    styles = [(1, 0.045, False, "Chrome", 0.08, 0.0), (1, 0.06, False, "Chrome", 0.1, 0.0),
              (2, 0.045, False, "Chrome", 0.08, 0.12), (1, 0.055, True, "Trim", 0.06, 0.0),
              (2, 0.04, True, "Chrome", 0.07, 0.1), (1, 0.08, False, "Trim", 0.12, 0.0),
              (3, 0.035, False, "Chrome", 0.07, 0.09), (1, 0.07, False, "Chrome", 0.16, 0.0),
              (2, 0.055, False, "Trim", 0.1, 0.14), (1, 0.09, True, "Chrome", 0.1, 0.0)]
    n, r, square, mat, out, spread = styles[v]
    for sx in (-1, 1):
        for k in range(n):
            x = sx * (0.55 - k * spread)
            length = out + 0.24
            centre = (x, y, tz + (0.24 - out) / 2)
            sides = 4 if square else 10
            start = math.pi / 4 if square else 0
            b.cylinder(mat, "z", centre, r, length, sides=sides, start=start)
            b.cylinder("Rubber", "z", (x, y, tz - out - 0.002), r * 0.7, 0.004, sides=sides, start=start)
    return b


def hood_scoop(c, v):
    b = Builder()
    hz, hy = c["hood"]
    nz, ny = c["nose"]
    zc = hz + (nz - hz) * 0.35
    yc = hy + (ny - hy) * 0.35 - 0.01
    slope = (hy - ny) / (nz - hz)
    # (length, half width, height, twin, material, open front)
    styles = [(0.5, 0.22, 0.08, False, "Paint", True), (0.6, 0.3, 0.12, False, "Trim", True),
              (0.4, 0.14, 0.1, True, "Paint", True), (0.7, 0.34, 0.06, False, "Paint", False),
              (0.45, 0.2, 0.18, False, "Trim", True), (0.55, 0.16, 0.08, True, "Trim", True),
              (0.8, 0.26, 0.14, False, "Accent", True), (0.35, 0.3, 0.1, False, "Accent", False),
              (0.6, 0.12, 0.16, True, "Paint", True), (0.9, 0.38, 0.1, False, "Trim", True)]
    length, half, height, twin, mat, opening = styles[v]
    centres = [-half - 0.04, half + 0.04] if twin else [0.0]
    hw = half if not twin else half * 0.8
    for xc in centres:
        z0, z1 = zc - length / 2, zc + length / 2
        y0, y1 = yc + slope * length / 2, yc - slope * length / 2
        back = [(xc - hw, y0 - 0.02, z0), (xc + hw, y0 - 0.02, z0), (xc + hw * 0.85, y0 + height, z0),
                (xc - hw * 0.85, y0 + height, z0)]
        front = [(xc - hw, y1 - 0.02, z1), (xc + hw, y1 - 0.02, z1), (xc + hw * 0.9, y1 + height * 0.55, z1),
                 (xc - hw * 0.9, y1 + height * 0.55, z1)]
        b.loft(mat, [back, front])
        if opening:
            b.box("Trim", (xc - hw * 0.75, y1, z1 - 0.01), (xc + hw * 0.75, y1 + height * 0.45, z1 + 0.012))
    return b


def roof_scoop(c, v):
    b = Builder()
    rz0, rz1, ry = c["roof"]
    zc = (rz0 + rz1) / 2 + 0.05
    # (length, half width, height, material, fin)
    styles = [(0.45, 0.2, 0.1, "Paint", False), (0.6, 0.26, 0.14, "Trim", False), (0.35, 0.14, 0.16, "Paint", False),
              (0.5, 0.3, 0.08, "Accent", False), (0.7, 0.08, 0.12, "Paint", True), (0.4, 0.22, 0.2, "Trim", False),
              (0.55, 0.18, 0.12, "Accent", True)]
    length, half, height, mat, fin = styles[v]
    y = ry + 0.05
    back = [(-half, y, zc - length / 2), (half, y, zc - length / 2), (half * 0.8, y + height * 0.6, zc - length / 2),
            (-half * 0.8, y + height * 0.6, zc - length / 2)]
    front = [(-half, y, zc + length / 2), (half, y, zc + length / 2), (half * 0.85, y + height, zc + length / 2),
             (-half * 0.85, y + height, zc + length / 2)]
    b.loft(mat, [back, front])
    b.box("Trim", (-half * 0.7, y + 0.01, zc + length / 2 - 0.005), (half * 0.7, y + height * 0.85, zc + length / 2 + 0.012))
    if fin:
        b.loft(mat, [[(-0.015, y, zc - length / 2 - 0.5), (0.015, y, zc - length / 2 - 0.5), (0.015, y + 0.02, zc - length / 2 - 0.5),
                      (-0.015, y + 0.02, zc - length / 2 - 0.5)],
                     [(-0.015, y, zc - length / 2), (0.015, y, zc - length / 2), (0.015, y + height * 0.6, zc - length / 2),
                      (-0.015, y + height * 0.6, zc - length / 2)]])
    return b


# ---- the cockpit -------------------------------------------------------------------------------------

def dash(c):
    b = Builder()
    w = c["roofWidth"] - 0.03  # inside the glass all the way up
    belt = c["belt"]
    k = cockpit(c)
    z0 = k["dashBack"]
    z1 = z0 + 0.3  # under the windscreen, never through it
    b.loft("Interior", [section(z0, w, belt - 0.3, belt + 0.06, 0.05), section(z1, w, belt - 0.3, belt + 0.01, 0.01)])
    # Two round gauge faces in a hood behind the wheel; the needles turn in front of them.
    wx, wy, wz = k["wheel"]
    b.box("Interior", (wx - 0.22, belt + 0.02, z0), (wx + 0.22, belt + 0.15, z0 + 0.1))
    for key in ("speed", "rpm"):
        x, y, _ = k[key]
        b.cylinder("Trim", "z", (x, y, z0 - 0.003), 0.085, 0.006, sides=14)
        b.cylinder("Gauge", "z", (x, y, z0 - 0.007), 0.075, 0.004, sides=14)
    # Steering column.
    b.cylinder("Trim", "z", (wx, wy - 0.04, (wz + z0) / 2), 0.03, z0 - wz, sides=6)
    return b


def steering_wheel():
    b = Builder()
    r, t = 0.16, 0.022
    n = 16
    for k in range(n):
        a0, a1 = 2 * math.pi * k / n, 2 * math.pi * (k + 1) / n
        ring0, ring1 = [], []
        for a, ring in ((a0, ring0), (a1, ring1)):
            cx, cy = math.cos(a), math.sin(a)
            for dr, dz in ((-t, -t), (t, -t), (t, t), (-t, t)):
                ring.append(((r + dr) * cx, (r + dr) * cy, dz))
        b.loft("Trim", [ring0, ring1])
    for a in (math.pi, 0.0, -math.pi / 2):
        cx, cy = math.cos(a), math.sin(a)
        b.loft("Trim", [[(-0.02 * cy, 0.02 * cx, -0.012), (0.02 * cy, -0.02 * cx, -0.012), (0.02 * cy, -0.02 * cx, 0.012),
                         (-0.02 * cy, 0.02 * cx, 0.012)],
                        [(r * cx - 0.02 * cy, r * cy + 0.02 * cx, -0.012), (r * cx + 0.02 * cy, r * cy - 0.02 * cx, -0.012),
                         (r * cx + 0.02 * cy, r * cy - 0.02 * cx, 0.012), (r * cx - 0.02 * cy, r * cy + 0.02 * cx, 0.012)]])
    b.cylinder("Needle", "z", (0, 0, -0.015), 0.05, 0.03, sides=10)
    # A mark at the top so a turn of the wheel shows.
    b.box("Needle", (-0.02, r - t - 0.002, -t - 0.003), (0.02, r + t + 0.002, t + 0.003))
    return b


def needle():
    b = Builder()
    # Points up (+y) from its pivot, in front of the gauge face (towards the driver, -z).
    b.loft("Needle", [[(-0.008, -0.012, -0.006), (0.008, -0.012, -0.006), (0.008, -0.012, 0.0), (-0.008, -0.012, 0.0)],
                      [(-0.002, 0.065, -0.006), (0.002, 0.065, -0.006), (0.002, 0.065, 0.0), (-0.002, 0.065, 0.0)]])
    b.cylinder("Trim", "z", (0, 0, -0.008), 0.012, 0.008, sides=8)
    return b


# ---- wheels -----------------------------------------------------------------------------------------

RIMS = [  # (spokes, rim colour, dish depth, spoke width, hub colour, rim radius)
    (5, "#C9CED6", 0.02, 0.05, "#22252B", 0.23), (10, "#1C1C1E", 0.01, 0.025, "#C9CED6", 0.24),
    (6, "#E5B53A", 0.03, 0.05, "#1C1C1E", 0.23), (3, "#FFFFFF", 0.02, 0.07, "#E8322B", 0.22),
    (8, "#C9CED6", 0.04, 0.03, "#1C1C1E", 0.25), (4, "#E8322B", 0.015, 0.06, "#FFFFFF", 0.22),
    (12, "#8C939C", 0.02, 0.02, "#1C1C1E", 0.25), (5, "#1E90FF", 0.03, 0.06, "#FFFFFF", 0.23),
    (7, "#3A3F47", 0.025, 0.04, "#E5B53A", 0.24), (6, "#F2F2F2", 0.035, 0.035, "#1E90FF", 0.24),
]
STOCK = (5, "#9AA1AA", 0.005, 0.07, "#5A6068", 0.2)


def wheel(style, side):
    """side = +1 shows the rim towards +x (a right-hand wheel), -1 towards -x."""
    b = Builder()
    spokes, rim_colour, dish, spoke_w, hub_colour, rim_r = style
    b.colours = {"RimPaint": hexcolour(rim_colour), "HubPaint": hexcolour(hub_colour)}
    hw = WHEEL_W / 2
    sides = 16
    rings = []
    for x, r in ((-hw, WHEEL_R - 0.06), (-hw + 0.04, WHEEL_R), (hw - 0.04, WHEEL_R), (hw, WHEEL_R - 0.06)):
        rings.append([(x, math.cos(2 * math.pi * k / sides) * r, math.sin(2 * math.pi * k / sides) * r)
                      for k in range(sides)])
    b.loft("Rubber", rings)
    face = side * hw
    # Rim barrel just proud of the sidewall, set back by the dish.
    b.cylinder("RimPaint", "x", (face + side * 0.006, 0, 0), rim_r, 0.012, sides=sides)
    b.cylinder("Rubber", "x", (face + side * 0.013, 0, 0), rim_r - 0.035, 0.004, sides=sides)
    hub_x = face + side * (0.015 + dish)
    for k in range(spokes):
        a = 2 * math.pi * k / spokes
        ca, sa = math.cos(a), math.sin(a)
        px, py = -sa * spoke_w / 2, ca * spoke_w / 2
        r0, r1 = 0.04, rim_r - 0.02
        x0, x1 = hub_x, face + side * 0.016
        ring0 = [(x0 - 0.008, ca * r0 + px, sa * r0 + py), (x0 - 0.008, ca * r0 - px, sa * r0 - py),
                 (x0 + 0.008, ca * r0 - px, sa * r0 - py), (x0 + 0.008, ca * r0 + px, sa * r0 + py)]
        ring1 = [(x1 - 0.008, ca * r1 + px, sa * r1 + py), (x1 - 0.008, ca * r1 - px, sa * r1 - py),
                 (x1 + 0.008, ca * r1 - px, sa * r1 - py), (x1 + 0.008, ca * r1 + px, sa * r1 + py)]
        b.loft("RimPaint", [ring0, ring1])
    b.cylinder("HubPaint", "x", (hub_x, 0, 0), 0.055, 0.03, sides=10)
    return b


# ---- glTF binary ---------------------------------------------------------------------------------------

class Glb:
    def __init__(self):
        self.bin = bytearray()
        self.doc = {"asset": {"version": "2.0", "generator": "NitroLap make_models.py"},
                    "scenes": [{"name": "Scene", "nodes": []}], "scene": 0,
                    "nodes": [], "meshes": [], "materials": [], "accessors": [], "bufferViews": [],
                    "buffers": [{"byteLength": 0}]}
        self.material_index = {}
        self.uses_unlit = False

    def material(self, name, colour, metallic, roughness, unlit):
        if name in self.material_index:
            return self.material_index[name]
        m = {"name": name, "pbrMetallicRoughness": {"baseColorFactor": [round(v, 4) for v in colour],
                                                     "metallicFactor": metallic, "roughnessFactor": roughness}}
        if unlit:
            m["extensions"] = {"KHR_materials_unlit": {}}
            self.uses_unlit = True
        self.doc["materials"].append(m)
        self.material_index[name] = len(self.doc["materials"]) - 1
        return self.material_index[name]

    def view(self, data, target):
        while len(self.bin) % 4:
            self.bin.append(0)
        self.doc["bufferViews"].append({"buffer": 0, "byteOffset": len(self.bin), "byteLength": len(data),
                                        "target": target})
        self.bin += data
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, values, kind, component):
        flat = [v for tup in values for v in (tup if isinstance(tup, (tuple, list)) else (tup,))]
        fmt = {5126: "f", 5123: "H", 5125: "I"}[component]
        data = struct.pack("<%d%s" % (len(flat), fmt), *flat)
        target = 34963 if component != 5126 else 34962
        a = {"bufferView": self.view(data, target), "componentType": component, "count": len(values),
             "type": kind}
        if kind == "VEC3" and component == 5126:
            a["min"] = [min(v[i] for v in values) for i in range(3)]
            a["max"] = [max(v[i] for v in values) for i in range(3)]
        self.doc["accessors"].append(a)
        return len(self.doc["accessors"]) - 1

    def mesh(self, name, builder, materials, translation=None, rotation=None):
        prims = []
        order = [m for m in materials if m in builder.groups] + [m for m in builder.groups if m not in materials]
        for material, pos, nrm, uv, idx in builder.mesh_primitives(order):
            # Into glTF's right-handed frame: mirror x, turn every triangle round.
            pos = [(-p[0], p[1], p[2]) for p in pos]
            nrm = [(-n[0], n[1], n[2]) for n in nrm]
            idx = [i for t in range(0, len(idx), 3) for i in (idx[t], idx[t + 2], idx[t + 1])]
            colour, metallic, roughness, unlit = material_spec(material, builder)
            prims.append({"attributes": {"POSITION": self.accessor(pos, "VEC3", 5126),
                                         "NORMAL": self.accessor(nrm, "VEC3", 5126),
                                         "TEXCOORD_0": self.accessor(uv, "VEC2", 5126)},
                          "indices": self.accessor(idx, "SCALAR", 5123 if len(pos) < 65536 else 5125),
                          "material": self.material(material_name(material, builder), colour, metallic, roughness,
                                                    unlit)})
        self.doc["meshes"].append({"name": name, "primitives": prims})
        node = {"name": name, "mesh": len(self.doc["meshes"]) - 1}
        if translation:
            node["translation"] = [-translation[0], translation[1], translation[2]]
        if rotation:
            node["rotation"] = [rotation[0], -rotation[1], -rotation[2], rotation[3]]
        self.doc["nodes"].append(node)
        self.doc["scenes"][0]["nodes"].append(len(self.doc["nodes"]) - 1)

    def write(self, path):
        if self.uses_unlit:
            self.doc["extensionsUsed"] = ["KHR_materials_unlit"]
        while len(self.bin) % 4:
            self.bin.append(0)
        self.doc["buffers"][0]["byteLength"] = len(self.bin)
        js = json.dumps(self.doc, separators=(",", ":")).encode()
        while len(js) % 4:
            js += b" "
        total = 12 + 8 + len(js) + 8 + len(self.bin)
        out = struct.pack("<III", 0x46546C67, 2, total) + struct.pack("<II", len(js), 0x4E4F534A) + js
        out += struct.pack("<II", len(self.bin), 0x004E4942) + bytes(self.bin)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(out)
        print("wrote", os.path.normpath(path), len(out), "bytes")


CURRENT = {}  # the car being written: its paint and accent


def material_name(material, builder):
    if material in ("RimPaint", "HubPaint"):
        return material + "_" + "".join("%02X" % round(v * 255) for v in builder.colours[material][:3])
    return material


def material_spec(material, builder):
    if material in SHARED:
        return SHARED[material]
    if material == "Paint":
        return hexcolour(CURRENT["paint"]), 0.1, 0.35, False
    if material == "Accent":
        return hexcolour(CURRENT["accent"]), 0.1, 0.4, False
    if material in ("RimPaint", "HubPaint"):
        return builder.colours[material], 0.6, 0.3, False
    raise KeyError(material)


def write_car(n):
    c = CARS[n]
    CURRENT.update(paint=c["paint"], accent=c["accent"])
    g = Glb()
    g.mesh("Body", car_body(c), BODY_MATERIALS)
    x, y, z = tail_light_pos(c)
    g.mesh("BrakeLight", brake_light(), [], translation=(x, y, z))
    g.mesh("Plate", plate(), [], translation=plate_pos(c, False))
    for v in range(10):
        g.mesh(f"s{v + 1}", spoiler(c, v), [])
    for v in range(10):
        g.mesh(f"egzoz{v + 1}", exhaust(c, v), [])
    for v in range(10):
        g.mesh(f"k{v + 1}", hood_scoop(c, v), [])
    for v in range(7):
        g.mesh(f"t{v + 1}", roof_scoop(c, v), [])
    k = cockpit(c)
    g.mesh("Dash", dash(c), [])
    g.mesh("SteeringWheel", steering_wheel(), [], translation=k["wheel"],
           rotation=quat_x(10))
    g.mesh("SpeedNeedle", needle(), [], translation=k["speed"])
    g.mesh("RpmNeedle", needle(), [], translation=k["rpm"])
    g.write(os.path.join(RESOURCES, "Models", f"CAR_{n}.glb"))


def quat_x(degrees):
    h = math.radians(degrees) / 2
    return (math.sin(h), 0.0, 0.0, math.cos(h))


def write_wheels():
    g = Glb()
    for name, style in [("Stock", STOCK)] + [(f"Rim{i + 1}", s) for i, s in enumerate(RIMS)]:
        for suffix, side in (("_L", -1), ("_R", 1)):
            g.mesh(name + suffix, wheel(style, side), ["Rubber", "RimPaint", "HubPaint"])
    g.write(os.path.join(RESOURCES, "Models", "Wheels.glb"))


def write_materials():
    folder = os.path.join(RESOURCES, "Materials", "Car")
    os.makedirs(folder, exist_ok=True)

    def mat(name, colour, unlit=False, gloss=None):
        doc = {"shader": "Unlit/Color" if unlit else "Standard", "color": [round(v, 4) for v in colour]}
        if gloss is not None:
            doc["floats"] = {"_Glossiness": gloss}
        path = os.path.join(folder, name + ".mat.json")
        with open(path, "w") as f:
            json.dump(doc, f, indent=1)
            f.write("\n")
        print("wrote", os.path.normpath(path))

    for name in BODY_MATERIALS[1:]:
        colour, _, roughness, unlit = SHARED[name]
        mat(name, colour, unlit, None if unlit else round(1 - roughness, 2))
    for name, colour in OPPONENT_PAINT.items():
        mat("Paint_" + name, hexcolour(colour), False, 0.65)


if __name__ == "__main__":
    for n in CARS:
        write_car(n)
    write_wheels()
    write_materials()
