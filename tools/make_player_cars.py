#!/usr/bin/env python3
"""Writes the four modifiable player cars, assets/resources/PlayerVehicles/CAR_1..CAR_4.json.

CAR_1.json is the hand-tuned base: its physics set-up (body, wheel colliders, wheel visuals, lights,
nitro, sounds) is kept; this script (re)builds on it each car's handling and the part objects the garage
switches: the visual body tagged "CarBody" under a "Model" object, the bolt-on variants under it (spoilers
"s1".."s10", exhausts "egzoz1".."egzoz10", hood scoops "k1".."k10", roof scoops "t1".."t7"), the wheel
variants under each wheel visual ("orjin" + w and "1." + w .. "10." + w for wheels w = 1..4: FL, FR, RL,
RR), the licence plates tagged "Plaka" (two on cars 1 and 2, one on cars 3 and 4), each with a 3D text
label, and the dashboard's "3DSpeedText" and "3DGearText" read-outs. The collision box stays on "Body", which the suspension stance never moves.

Each of these objects draws its mesh from the car's model (tools/make_models.py writes Models/CAR_n.glb and
Models/Wheels.glb): the body, every part variant, the wheel variants, the plates, the brake-light lenses
under "BrakeLights" (the controller shows them while the car brakes) and the "Cockpit" with its dash,
steering wheel, needles and the first-person camera mount. Meshes are visual only: no collider, no mass.

Run after editing CAR_1.json's physics: python3 tools/make_player_cars.py (then tools/make_opponents.py).
"""
import copy
import json
import os

import make_models

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "resources", "PlayerVehicles")
WHEELS = ["FL_Wheel", "FR_Wheel", "RL_Wheel", "RR_Wheel"]

# Where each car's body model sits as built: the garage's stance table moves "CarBody" in its parent's
# space around these (x, y, z); "Model" carries the opposite offset so the stock body sits on the car.
BODY_POSE = {1: (0, -0.90823, -0.35535), 2: (0.029935, -0.85, -0.42), 3: (0.02976, -0.87, -0.36924),
             4: (-0.09, -0.7, 0.075918)}

# Handling of each car: controller fields and the body's mass. CAR_1 is the all-rounder.
HANDLING = {
    1: {"mass": 1200, "controller": {}},
    2: {"mass": 1350, "controller": {"engineTorque": 900, "topSpeed": 160, "maxSteerAngle": 28,
                                     "_propulsion": "RWD"}},
    3: {"mass": 1100, "controller": {"engineTorque": 760, "topSpeed": 145, "maxSteerAngle": 32,
                                     "traction": 0.7, "_propulsion": "RWD"}},
    4: {"mass": 1000, "controller": {"engineTorque": 700, "topSpeed": 140, "maxSteerAngle": 34,
                                     "downforce": 70, "_propulsion": "FWD"}},
}
GRIP = {1: 1.0, 2: 0.97, 3: 1.04, 4: 1.06}  # sideways friction stiffness of every tyre

GENERATED = {"Model", "Dashboard", "BrakeLights", "WaypointArrow"}  # BrakeLights: an older base kept it beside the body
WHEEL_SIDE = {1: "L", 2: "R", 3: "L", 4: "R"}  # FL, FR, RL, RR

# Each car's engine (tools/make_sounds.py): the hatchback's buzzy four, the heavy RWD's V8, the light
# RWD's turbo and the FWD's rough rally engine. Nitro and the crashes are shared.
ENGINE = {1: "Engine_FourCylinder", 2: "Engine_V8", 3: "Engine_Turbo", 4: "Engine_Rally"}
SOUNDS = "Sounds/Vehicles/"
CRASHES = [SOUNDS + "Crash_Light", SOUNDS + "Crash_Medium", SOUNDS + "Crash_Heavy"]
# The engine and skid sources are heard at full volume within this distance: the chase camera sits some
# 5 m behind its own car's engine, so the player's car is loud but not deafening.
SOURCE_MIN_DISTANCE = 3  # m

# The computer driver's tuning on every car: its sensor rays at the middle of the body, not on the road.
AI = {"sensorHeight": 0.8}


def r3(v):
    return [round(float(a), 4) for a in v]


def drawn(mesh):
    """The components that draw a model's mesh with the model's own materials."""
    return [{"type": "MeshFilter", "fields": {"mesh": mesh}},
            {"type": "MeshRenderer"}]


def part(name, active, mesh=None):
    o = {"name": name, "layer": "Vehicle"}
    if not active:
        o["active"] = False
    if mesh:
        o["components"] = drawn(mesh)
    return o


def plate(n, name, front):
    c = make_models.CARS[n]
    o = {"name": name, "tag": "Plaka", "layer": "Vehicle", "position": r3(make_models.plate_pos(c, front)),
         "components": [{"type": "TextMesh", "fields": {"text": "NL 2026", "characterSize": 0.012, "fontSize": 64,
                                                         "color": [0.08, 0.12, 0.3, 1], "anchor": "MiddleCenter",
                                                         "alignment": "Center"}}] + drawn(f"Models/CAR_{n}#Plate")}
    if front:
        o["rotation"] = [0, 180, 0]  # the label reads from in front of the car
    return o


def brake_lights(n):
    x, y, z = make_models.tail_light_pos(make_models.CARS[n])
    lens = f"Models/CAR_{n}#BrakeLight"
    return {"id": "BrakeLights", "name": "BrakeLights", "layer": "Vehicle", "active": False, "children": [
        {"name": "BrakeLight_L", "layer": "Vehicle", "position": r3((-x, y, z)), "components": drawn(lens)},
        {"name": "BrakeLight_R", "layer": "Vehicle", "position": r3((x, y, z)), "components": drawn(lens)}]}


def cockpit(n):
    k = make_models.cockpit(make_models.CARS[n])
    m = f"Models/CAR_{n}#"
    return {"name": "Cockpit", "layer": "Vehicle", "children": [
        {"name": "Dash", "layer": "Vehicle", "components": drawn(m + "Dash")},
        {"id": "SteeringWheel", "name": "SteeringWheel", "layer": "Vehicle", "position": r3(k["wheel"]),
         "rotation": [10, 0, 0], "components": drawn(m + "SteeringWheel")},
        {"name": "SpeedNeedle", "layer": "Vehicle", "position": r3(k["speed"]), "components": drawn(m + "SpeedNeedle")},
        {"name": "RpmNeedle", "layer": "Vehicle", "position": r3(k["rpm"]), "components": drawn(m + "RpmNeedle")},
        # Where the first-person camera sits: the driver's eyes.
        {"name": "DriverView", "layer": "Vehicle", "position": r3(k["eye"]),
         "components": [{"type": "ChildCameraPosition", "fields": {"mode": "FirstPerson"}}]}]}


def model(n):
    x, y, z = BODY_POSE[n]
    m = f"Models/CAR_{n}#"
    parts = []
    parts += [part(f"s{i}", False, f"{m}s{i}") for i in range(1, 11)]
    parts += [part(f"egzoz{i}", False, f"{m}egzoz{i}") for i in range(1, 11)]
    parts += [part(f"k{i}", False, f"{m}k{i}") for i in range(1, 11)]
    parts += [part(f"t{i}", False, f"{m}t{i}") for i in range(1, 8)]
    parts.append(plate(n, "PlateRear", False))
    if n in (1, 2):
        parts.append(plate(n, "PlateFront", True))
    parts.append(brake_lights(n))
    parts.append(cockpit(n))
    # The body's origin is the car's: the stance table moves it from BODY_POSE, and "Model" undoes that.
    body = {"name": "CarBody", "tag": "CarBody", "layer": "Vehicle", "position": [x, y, z],
            "components": drawn(m + "Body"), "children": parts}
    return {"name": "Model", "layer": "Vehicle", "position": [-x, -y, -z], "children": [body]}


def wheel_variants(w):
    side = WHEEL_SIDE[w]
    return [part(f"orjin{w}", True, f"Models/Wheels#Stock_{side}")] + \
        [part(f"{k}.{w}", False, f"Models/Wheels#Rim{k}_{side}") for k in range(1, 11)]


def build(base, n):
    car = copy.deepcopy(base)
    name = f"CAR_{n}"
    car["name"] = name
    car["id"] = name
    h = HANDLING[n]
    for c in car["components"]:
        f = c.setdefault("fields", {})
        if c["type"] == "Rigidbody":
            f["mass"] = h["mass"]
        elif c["type"] == "Car_Controller":
            for k in ("engineTorque", "topSpeed", "maxSteerAngle", "traction", "downforce"):
                f.pop(k, None)
            f.update(h["controller"])
            f["enableNitro"] = True
            f["brakelightGroup"] = {"ref": "BrakeLights"}
            f["steeringWheel"] = {"ref": "SteeringWheel"}
            f["engineSound"] = SOUNDS + ENGINE[n]
            f["nitroSound"] = SOUNDS + "Nitro"
            f["crashSounds"] = list(CRASHES)
        elif c["type"] == "PlayerControl":
            f["inputType"] = "Desktop"  # keyboard or game pad; phone builds switch their cars to Mobile
        elif c["type"] == "Statistics":
            f["racerDetails"] = {"vehicleName": name}
        elif c["type"] == "OpponentControl":
            f.update(AI)
    if not any(c["type"] == "OpponentControl" for c in car["components"]):
        # Off until the race hands the car to the computer (after the finish, a knockout, a time trial's
        # run-up); with the car's own tuning rather than the driver's defaults.
        car["components"].append({"type": "OpponentControl", "enabled": False, "fields": dict(AI)})
    children = [ch for ch in car["children"] if ch["name"] not in GENERATED]
    for ch in children:
        if ch["name"] == "Body":
            ch.pop("tag", None)  # the collision box; the stance moves the model, not this
        if ch["name"] in WHEELS:
            ch["children"] = wheel_variants(WHEELS.index(ch["name"]) + 1)
        for c in ch.get("components", []):
            if c["type"] == "WheelCollider":
                c["fields"]["sidewaysFriction"]["stiffness"] = GRIP[n]
            if c["type"] == "AudioSource":
                # The engine, the nitro and each wheel's skid loop: looping, fully positioned sources.
                c["fields"].update({"loop": True, "spatialBlend": 1, "minDistance": SOURCE_MIN_DISTANCE})
    children.append(model(n))
    # The dashboard's speed and gear read-outs, which the race interface finds by name.
    children.append({"name": "Dashboard", "layer": "Vehicle", "position": [0.35, 0.95, 0.6], "children": [
        {"name": "3DSpeedText", "layer": "Vehicle", "components": [{"type": "TextMesh", "fields": {"characterSize": 0.02}}]},
        {"name": "3DGearText", "layer": "Vehicle", "position": [0.12, 0, 0],
         "components": [{"type": "TextMesh", "fields": {"characterSize": 0.02}}]}]})
    # The arrow over the bonnet that turns to the next waypoint (the WaypointArrow on the car finds it by name).
    children.append({"name": "WaypointArrow", "layer": "Vehicle", "position": [0, 2.0, 0.4], "components": [
        {"type": "MeshFilter", "fields": {"mesh": "Race/Markers/Pointer#Waypoint"}},
        {"type": "MeshRenderer", "fields": {"materials": ["Race/Markers/Waypoint"], "shadowCastingMode": "Off",
                                            "receiveShadows": False}}]})
    if not any(c["type"] == "WaypointArrow" for c in car["components"]):
        car["components"].append({"type": "WaypointArrow"})
    car["children"] = children
    return car


with open(os.path.join(ROOT, "CAR_1.json")) as f:
    base = json.load(f)["object"]
for n in range(1, 5):
    out = os.path.join(ROOT, f"CAR_{n}.json")
    with open(out, "w") as f:
        json.dump({"object": build(base, n)}, f, indent=1)
        f.write("\n")
    print("wrote", os.path.normpath(out))
