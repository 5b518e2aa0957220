#!/usr/bin/env python3
# Makes the textures and materials that dress a track: dirt and gravel, kerb and barrier stripes, the
# start-line chequer, and one .mat.json per drawn part of the track under Materials/Track/. Standard
# library only; deterministic, so running it again rewrites the same files.
#
#   tools/make_track_materials.py [resources folder]      (default: assets/resources)
#
# Every texture tiles (its left edge meets its right edge, its top its bottom) and is at most 256 a side.
# The striped ones only vary along u and are the same read from either end in v, so they look the same
# whichever way up a renderer uploads them.
import json, os, sys

from make_ground_textures import noise, png, smooth_noise  # shared with the ground textures

def clamp8(v):
    return max(0, min(255, int(round(v))))

def dirt(x, y):
    n = 0.6 * smooth_noise(x, y, 64, 8, 11) + 0.4 * noise(x, y, 12)
    stone = noise(x, y, 13) > 0.93
    base = (150, 112, 76) if not stone else (182, 160, 132)
    k = 0.8 + 0.35 * n
    return (clamp8(base[0] * k), clamp8(base[1] * k), clamp8(base[2] * k), 255)

def gravel(x, y):
    n = noise(x, y, 21)
    pebble = smooth_noise(x, y, 64, 16, 22)
    g = 150 + 60 * pebble + 25 * (n - 0.5)
    return (clamp8(g + 8), clamp8(g + 2), clamp8(g - 10), 255)

def stripes(first, second, edge):
    # Two blocks along u, with a thin darker seam where the kerb or wall meets the ground on both
    # long edges (the same at v = 0 and v = 1).
    def pixel(x, y, width, height):
        c = first if x < width // 2 else second
        if y < edge or y >= height - edge:
            c = tuple(int(v * 0.55) for v in c)
        return (*c, 255)
    return pixel

RED = (214, 38, 32)
WHITE = (242, 242, 238)
BLUE = (30, 92, 196)

def chequer(x, y):
    c = 240 if ((x // 16) + (y // 16)) % 2 == 0 else 22
    return (c, c, c, 255)

def write_textures(folder):
    os.makedirs(folder, exist_ok=True)
    png(os.path.join(folder, "Dirt.png"), 64, 64, dirt)
    png(os.path.join(folder, "Gravel.png"), 64, 64, gravel)
    kerb = stripes(RED, WHITE, 1)
    png(os.path.join(folder, "Kerb.png"), 64, 16, lambda x, y: kerb(x, y, 64, 16))
    red_wall = stripes(RED, WHITE, 3)
    png(os.path.join(folder, "BarrierRed.png"), 64, 32, lambda x, y: red_wall(x, y, 64, 32))
    blue_wall = stripes(BLUE, WHITE, 3)
    png(os.path.join(folder, "BarrierBlue.png"), 64, 32, lambda x, y: blue_wall(x, y, 64, 32))
    png(os.path.join(folder, "Chequer.png"), 32, 32, chequer)

# name: (colour, texture or None, glossiness). Lit ("Standard") unless said; vertex colours multiply, so
# the white ones take their colours from the mesh (trees, rocks).
MATERIALS = {
    "RoadAsphalt": ("#E4E4E8", "Textures/Asphalt", 0.18),
    "RoadDirt": ("#FFFFFF", "Textures/Dirt", 0.02),
    "RoadGrass": ("#E8F0E0", "Textures/Grass", 0.02),
    "VergeGrass": ("#FFFFFF", "Textures/Grass", 0.02),
    "VergeDirt": ("#FFFFFF", "Textures/Gravel", 0.02),
    "VergeAsphalt": ("#C8C8CC", "Textures/Asphalt", 0.12),
    "BarrierRed": ("#FFFFFF", "Textures/BarrierRed", 0.25),
    "BarrierBlue": ("#FFFFFF", "Textures/BarrierBlue", 0.25),
    "Kerb": ("#FFFFFF", "Textures/Kerb", 0.2),
    "Markings": ("#F4F4F0", None, 0.2),
    "Chequer": ("#FFFFFF", "Textures/Chequer", 0.2),
    "Gantry": ("#C9CED6", None, 0.45),
    "GantryBanner": ("#E03A2C", None, 0.2),
    "CheckpointArch": ("#FF9A1F", None, 0.3),
    "SpeedTrapArch": ("#2C8CFF", None, 0.3),
    "Scenery": ("#FFFFFF", None, 0.05),
}

def write_materials(folder):
    os.makedirs(folder, exist_ok=True)
    for name, (colour, texture, gloss) in MATERIALS.items():
        doc = {"shader": "Standard", "color": colour}
        if texture:
            doc["mainTexture"] = texture
        doc["floats"] = {"_Glossiness": gloss}
        with open(os.path.join(folder, name + ".mat.json"), "w") as f:
            json.dump(doc, f, indent=2)
            f.write("\n")
    # Tyre marks: the mesh's vertex alpha is each mark's strength, blended over the road, never an opaque stripe.
    with open(os.path.join(folder, "Skidmarks.mat.json"), "w") as f:
        json.dump({"shader": "Transparent/Diffuse", "color": [0.08, 0.08, 0.08, 0.85]}, f, indent=2)
        f.write("\n")

resources = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets",
                                                                "resources")
write_textures(os.path.join(resources, "Textures"))
write_materials(os.path.join(resources, "Materials", "Track"))
