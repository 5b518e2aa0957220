#!/usr/bin/env python3
"""Writes the world-space racer markers under assets/resources/Race/Markers/.

  RacerName.json        the floating tag over an opponent: three texts (standing, name, distance) that
                        read from behind the racer, hidden until the tag decides to show them
  PlayerPointer.json    the marker high above the player's car (green)
  OpponentPointer.json  the marker high above every opponent (red)
  Pointer.glb           the pointers' shape: a flat arrowhead pointing down at the car, "Arrow"; and the
                        player's waypoint arrow, "Waypoint"
  *.mat.json            the pointers' unlit colours

The race manager's racerName, playerPointer and opponentPointer fields name the three templates;
racer spawning hangs the tags on the opponents and points the markers at their racers.

glTF is right-handed and our world left-handed: like our other models the file stores x mirrored and
triangles turned round, and the game's loader turns them back. Standard library only; run
python3 tools/make_race_markers.py.
"""
import json
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "assets", "resources", "Race", "Markers")


def write_json(name, doc):
    path = os.path.join(OUT, name)
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")
    print("wrote", os.path.normpath(path))


# ---- the pointer's shape ------------------------------------------------------------------------

def arrowhead():
    """A downward arrow seen from every side: two crossed double-sided blades, tip at the origin,
    3 m wide and 4 m tall, so it reads from a chase camera and from the minimap above."""
    half, tall, shaft, stem = 1.5, 2.2, 0.5, 1.8
    # One blade in the x-y plane, as a polygon from the tip round the outline (our frame, y up).
    outline = [(0, 0), (half, tall), (shaft, tall), (shaft, tall + stem), (-shaft, tall + stem),
               (-shaft, tall), (-half, tall)]
    # Fan it as triangles: the head, then the shaft's two.
    tris = [(0, 1, 6), (2, 3, 4), (2, 4, 5)]
    positions, normals, indices = [], [], []

    def blade(to3d, normal):
        # Both faces, each wound to face the side its normal points to.
        for side in (1, -1):
            base = len(positions)
            n = tuple(side * k for k in normal)
            for p in outline:
                positions.append(to3d(p))
                normals.append(n)
            for a, b, c in tris:
                tri = (base + a, base + b, base + c)
                if not facing(positions, tri, n):
                    tri = (base + a, base + c, base + b)
                indices.extend(tri)

    blade(lambda p: (p[0], p[1], 0.0), (0.0, 0.0, -1.0))
    blade(lambda p: (0.0, p[1], p[0]), (1.0, 0.0, 0.0))
    return positions, normals, indices


def waypoint_arrow():
    """The arrow over the player's bonnet that points to the next waypoint: flat, double-sided, lying in
    the car's x-z plane with its tip along +z, 1 m long."""
    outline = [(0, 0.55), (0.36, 0.08), (0.13, 0.08), (0.13, -0.45), (-0.13, -0.45), (-0.13, 0.08), (-0.36, 0.08)]
    tris = [(0, 1, 6), (2, 3, 4), (2, 4, 5)]
    positions, normals, indices = [], [], []
    for side in (1, -1):
        base = len(positions)
        n = (0.0, float(side), 0.0)
        for x, z in outline:
            positions.append((x, 0.0, z))
            normals.append(n)
        for a, b, c in tris:
            tri = (base + a, base + b, base + c)
            if not facing(positions, tri, n):
                tri = (base + a, base + c, base + b)
            indices.extend(tri)
    return positions, normals, indices


def facing(positions, tri, normal):
    """Our front faces run clockwise seen from the viewer: in the left-handed frame Cross(b - a, c - a)
    points towards the viewer, that is along the face's normal."""
    a, b, c = (positions[k] for k in tri)
    u = [b[j] - a[j] for j in range(3)]
    v = [c[j] - a[j] for j in range(3)]
    cross = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    return sum(cross[j] * normal[j] for j in range(3)) > 0


def front_faces_point_along_normals(positions, normals, indices):
    return all(facing(positions, indices[i:i + 3], normals[indices[i]]) for i in range(0, len(indices), 3))


def write_glb(path, meshes):
    """meshes: name -> (positions, normals, indices) in our frame."""
    doc = {"asset": {"version": "2.0", "generator": "make_race_markers.py"}, "scene": 0,
           "scenes": [{"nodes": []}], "nodes": [], "meshes": [], "accessors": [], "bufferViews": [],
           "buffers": [{"byteLength": 0}]}
    blob = bytearray()

    def view(data, target):
        while len(blob) % 4:
            blob.append(0)
        doc["bufferViews"].append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(data),
                                   "target": target})
        blob.extend(data)
        return len(doc["bufferViews"]) - 1

    def accessor(view_index, component, count, kind, lo=None, hi=None):
        a = {"bufferView": view_index, "componentType": component, "count": count, "type": kind}
        if lo is not None:
            a["min"], a["max"] = lo, hi
        doc["accessors"].append(a)
        return len(doc["accessors"]) - 1

    for name, (positions, normals, indices) in meshes.items():
        assert front_faces_point_along_normals(positions, normals, indices), name
        # Into glTF's right-handed frame: x mirrored, each triangle turned round.
        pos = [(-x, y, z) for x, y, z in positions]
        nor = [(-x, y, z) for x, y, z in normals]
        tri = []
        for i in range(0, len(indices), 3):
            a, b, c = indices[i:i + 3]
            tri.extend((a, c, b))
        lo = [min(p[j] for p in pos) for j in range(3)]
        hi = [max(p[j] for p in pos) for j in range(3)]
        pv = view(b"".join(struct.pack("<3f", *p) for p in pos), 34962)
        nv = view(b"".join(struct.pack("<3f", *n) for n in nor), 34962)
        iv = view(b"".join(struct.pack("<H", k) for k in tri), 34963)
        attributes = {"POSITION": accessor(pv, 5126, len(pos), "VEC3", lo, hi),
                      "NORMAL": accessor(nv, 5126, len(nor), "VEC3")}
        doc["meshes"].append({"name": name, "primitives": [
            {"attributes": attributes, "indices": accessor(iv, 5123, len(tri), "SCALAR"), "mode": 4}]})
        doc["nodes"].append({"name": name, "mesh": len(doc["meshes"]) - 1})
        doc["scenes"][0]["nodes"].append(len(doc["nodes"]) - 1)

    while len(blob) % 4:
        blob.append(0)
    doc["buffers"][0]["byteLength"] = len(blob)
    js = json.dumps(doc, separators=(",", ":")).encode()
    while len(js) % 4:
        js += b" "
    total = 12 + 8 + len(js) + 8 + len(blob)
    out = struct.pack("<III", 0x46546C67, 2, total) + struct.pack("<II", len(js), 0x4E4F534A) + js
    out += struct.pack("<II", len(blob), 0x004E4942) + bytes(blob)
    with open(path, "wb") as f:
        f.write(out)
    print("wrote", os.path.normpath(path), len(out), "bytes")


# ---- templates ----------------------------------------------------------------------------------

def text(id_, name, y, size, colour, value):
    # Hidden until the tag shows it, so nothing reads "?" before the first check.
    return {"id": id_, "name": name, "active": False, "position": [0, y, 0], "components": [
        {"type": "TextMesh", "fields": {"text": value, "color": colour, "characterSize": size, "fontSize": 0,
                                        "anchor": "MiddleCenter", "alignment": "Center"}}]}


racer_name = {"object": {
    "name": "RacerName",
    "components": [{"type": "RacerName", "fields": {
        "displayMode": "OnlyRankAhead",
        "racerPosition": {"ref": "position"},
        "racerName": {"ref": "name"},
        "racerDistance": {"ref": "distance"},
        "positionOffset": [0, 1.5, 0.5],
        "visibleDistance": 30}}],
    # Standing on top, largest; the name; the distance below. Read from behind the racer, the way a
    # chasing player sees it.
    "children": [
        text("position", "Position", 0.62, 0.32, [1.0, 0.85, 0.2, 1], "1"),
        text("name", "Name", 0.25, 0.22, [1, 1, 1, 1], "Racer"),
        text("distance", "Distance", -0.02, 0.15, [0.8, 0.85, 0.9, 1], "0M"),
    ],
}}


def pointer(name, material):
    # On the minimap's own layer: the map camera looks down on them from above, the race cameras leave them out.
    return {"object": {
        "name": name,
        "layer": "Minimap",
        "components": [{"type": "RacerPointer", "fields": {"height": 25}}],
        # Flat and large: seen from the minimap's height it is an arrow of a dozen pixels showing the racer's heading.
        "children": [{"name": "Arrow", "layer": "Minimap", "scale": [9, 1, 9], "components": [
            {"type": "MeshFilter", "fields": {"mesh": "Race/Markers/Pointer#Waypoint"}},
            {"type": "MeshRenderer", "fields": {"materials": ["Race/Markers/" + material],
                                                "shadowCastingMode": "Off", "receiveShadows": False}}]}],
    }}


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_glb(os.path.join(OUT, "Pointer.glb"), {"Arrow": arrowhead(), "Waypoint": waypoint_arrow()})
    write_json("Waypoint.mat.json", {"shader": "Unlit/Color", "color": [1.0, 0.82, 0.15, 1]})
    write_json("PlayerPointer.mat.json", {"shader": "Unlit/Color", "color": [0.2, 0.9, 0.3, 1]})
    write_json("OpponentPointer.mat.json", {"shader": "Unlit/Color", "color": [0.95, 0.25, 0.2, 1]})
    write_json("RacerName.json", racer_name)
    write_json("PlayerPointer.json", pointer("PlayerPointer", "PlayerPointer"))
    write_json("OpponentPointer.json", pointer("OpponentPointer", "OpponentPointer"))
