#!/usr/bin/env python3
"""Derives the opponent templates under assets/resources/Opponents/ from the player's cars.

An opponent is the same car driven by the computer: no "Player" tag, its OpponentControl switched on and
no PlayerControl, and none of the garage's part objects or "CarBody"/"Plaka" tags, which the race looks up
by name and tag on the player's car alone. It keeps the body, stock wheels, plates and brake lights, with a
paint of its own (Materials/Car/Paint_<name>, written by tools/make_models.py); no cockpit, as nobody
rides along. Run after tools/make_player_cars.py:
python3 tools/make_opponents.py
"""
import copy
import json
import os

import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_models  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "resources")
OPPONENTS = {f"Rival_{n}": f"PlayerVehicles/CAR_{n}" for n in range(1, 5)}
GARAGE_PART = re.compile(r"^(s\d+|egzoz\d+|k\d+|t\d+|\d+\.\d+)$")  # bolt-ons and rim variants


def strip(o, paint):
    o.pop("tag", None) if o.get("tag") in ("CarBody", "Plaka") else None
    if o["name"] == "CarBody":
        for c in o.get("components", []):
            if c["type"] == "MeshRenderer":
                # The model's own glass, trim and lights, with this opponent's paint.
                c["fields"] = {"materials": [paint] + [f"Materials/Car/{m}" for m in make_models.BODY_MATERIALS[1:]]}
    kids = []
    for ch in o.get("children", []):
        if ch["name"] in ("Dashboard", "Cockpit", "WaypointArrow"):
            continue  # the read-outs the interface shows the player's, the view from the seat, the arrow
        if GARAGE_PART.match(ch["name"]):
            continue
        if ch["name"].startswith("orjin"):
            # The stock wheel, always, under a name the garage's look-ups (first object named "orjin1",
            # ...) cannot mistake for the player's.
            ch.pop("active", None)
            ch["name"] = "StockWheel"
        strip(ch, paint)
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
        if c["type"] in ("PlayerControl", "WaypointArrow"):
            continue
        if c["type"] == "OpponentControl":
            c = dict(c)
            c.pop("enabled", None)  # the player's car carries it switched off
        if c["type"] == "Car_Controller":
            c["fields"].pop("steeringWheel", None)
        components.append(c)
    car["components"] = components
    strip(car, f"Materials/Car/Paint_{name}")
    out = os.path.join(ROOT, "Opponents", name + ".json")
    with open(out, "w") as f:
        json.dump({"object": car}, f, indent=1)
        f.write("\n")
    print("wrote", os.path.normpath(out))
