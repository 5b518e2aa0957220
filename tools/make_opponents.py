#!/usr/bin/env python3
"""Derives the opponent templates under assets/resources/Opponents/ from the player's cars.

An opponent is the same car driven by the computer: no "Player" tag, its OpponentControl switched on and
no PlayerControl, and none of the garage's part objects or "CarBody"/"Plaka" tags, which the race looks up
by name and tag on the player's car alone. Run after tools/make_player_cars.py:
python3 tools/make_opponents.py
"""
import copy
import json
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "resources")
OPPONENTS = {f"Rival_{n}": f"PlayerVehicles/CAR_{n}" for n in range(1, 5)}


def strip(o):
    o.pop("tag", None) if o.get("tag") in ("CarBody", "Plaka") else None
    kids = []
    for ch in o.get("children", []):
        if ch["name"] in ("Model", "Dashboard"):
            continue  # the garage's body model and parts; the read-outs the interface shows the player's
        if ch["name"].startswith("orjin") or (ch["name"][:1].isdigit() and "." in ch["name"]):
            continue  # wheel variants
        strip(ch)
        kids.append(ch)
    if "children" in o:
        o["children"] = kids


for name, source in OPPONENTS.items():
    with open(os.path.join(ROOT, source + ".json")) as f:
        doc = json.load(f)
    car = copy.deepcopy(doc["object"])
    car["name"] = name
    car["id"] = name
    car.pop("tag", None)
    components = []
    for c in car["components"]:
        if c["type"] == "PlayerControl":
            continue
        if c["type"] == "OpponentControl":
            c = dict(c)
            c.pop("enabled", None)  # the player's car carries it switched off
        components.append(c)
    car["components"] = components
    strip(car)
    out = os.path.join(ROOT, "Opponents", name + ".json")
    with open(out, "w") as f:
        json.dump({"object": car}, f, indent=1)
        f.write("\n")
    print("wrote", os.path.normpath(out))
