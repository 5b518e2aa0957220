#!/usr/bin/env python3
"""Writes the race-session template, assets/resources/Race/RaceSession.json.

Every race scene holds one instance of it: the race manager, input manager, rank manager, game manager,
the "ModifiedManager" object, the sound manager, the cameras, the whole race interface (panels, texts,
rows and buttons) and the phone's on-screen controls. A track scene places it with {"template": "Race/RaceSession"} and sets the track's
containers, templates and race rules on the race manager through "overrides".

Run from anywhere: python3 tools/make_race_session.py
"""
import json
import os

ROWS = 8  # standings, starting grid and result rows: the most racers a race has

ids = set()


def obj(name, components=None, children=None, id_=None, active=True, tag=None, ui=True):
    o = {"name": name}
    if id_:
        assert id_ not in ids, id_
        ids.add(id_)
        o["id"] = id_
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    comps = []
    if ui:
        comps.append({"type": "RectTransform"})
        o["layer"] = "UI"
    comps += components or []
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def comp(type_, **fields):
    c = {"type": type_}
    if fields:
        c["fields"] = fields
    return c


def ref(id_):
    return {"ref": id_}


def text(name, id_, value="", size=14):
    return obj(name, [comp("Text", text=value, fontSize=size)], id_=id_)


def image(name, id_, color=None, fill=None, active=True):
    fields = {}
    if color is not None:
        fields["color"] = color
    if fill is not None:
        fields["type"] = "Filled"
        fields["fillAmount"] = fill
    return obj(name, [comp("Image", **fields)], id_=id_, active=active)


def button(name, method, argument=None):
    call = {"target": ref("raceUI"), "type": "RaceUI", "method": method}
    if argument is not None:
        call["argument"] = argument
    return obj(name, [comp("Image"), comp("Button", onClick=[call])],
               children=[text("Label", None, name.replace("Button", ""))])


def row_texts(prefix, k, columns):
    """One racer row: a row object holding a text per column; returns (object, RacerInfoUI record)."""
    record = {}
    kids = []
    for column in columns:
        id_ = f"{prefix}{k}_{column}"
        kids.append(text(column[0].upper() + column[1:], id_))
        record[column] = ref(id_)
    return obj(f"Row{k}", children=kids), record


def rows(prefix, columns):
    objects, records = [], []
    for k in range(ROWS):
        o, r = row_texts(prefix, k, columns)
        objects.append(o)
        records.append(r)
    return objects, records


grid_rows, grid_records = rows("grid", ["position", "name", "vehicleName"])
standing_rows, standing_records = rows("standing", ["position", "name"])
result_rows, result_records = rows("result", ["position", "name", "vehicleName", "bestLapTime", "totalTime"])

race_ui = comp(
    "RaceUI",
    startingGridPanel=ref("startingGridPanel"),
    startingGrid=grid_records,
    racePanel=ref("racePanel"),
    pausePanel=ref("pausePanel"),
    racingUI={
        "rank": ref("hudRank"), "lap": ref("hudLap"), "currentLapTime": ref("hudCurrentLapTime"),
        "previousLapTime": ref("hudPreviousLapTime"), "bestLapTime": ref("hudBestLapTime"),
        "totalTime": ref("hudTotalTime"), "countdown": ref("hudCountdown"), "raceInfo": ref("hudRaceInfo"),
        "finishedText": ref("hudFinishedText"), "inRaceStandings": standing_records,
        "wrongwayText": ref("hudWrongwayText"), "wrongwayImage": ref("hudWrongwayImage"),
    },
    driftUI={
        "driftPanel": ref("driftPanel"), "totalDriftPoints": ref("driftTotal"),
        "currentDriftPoints": ref("driftCurrent"), "driftMultiplier": ref("driftMultiplier"),
        "driftStatus": ref("driftStatus"), "goldPoints": ref("driftGold"), "silverPoints": ref("driftSilver"),
        "bronzePoints": ref("driftBronze"),
    },
    vehicleUI={
        "currentSpeed": ref("gaugeSpeed"), "currentGear": ref("gaugeGear"), "nitroBar": ref("gaugeNitro"),
        "needle": ref("gaugeNeedle"),
    },
    failRacePanel=ref("failRacePanel"),
    failTitle=ref("failTitle"),
    failReason=ref("failReason"),
    raceCompletePanel=ref("raceCompletePanel"),
    raceResultsPanel=ref("raceResultsPanel"),
    driftResultsPanel=ref("driftResultsPanel"),
    raceResults=result_records,
    driftResults={
        "totalPoints": ref("resultDriftTotal"), "driftRaceTime": ref("resultDriftTime"),
        "bestDrift": ref("resultBestDrift"), "longestDrift": ref("resultLongestDrift"),
        "gold": ref("medalGold"), "silver": ref("medalSilver"), "bronze": ref("medalBronze"),
    },
    rewardTexts={
        "rewardCurrency": ref("rewardCurrency"), "rewardVehicle": ref("rewardVehicle"),
        "rewardTrack": ref("rewardTrack"),
    },
    replayPanel=ref("replayPanel"),
    progressBar=ref("replayProgress"),
    screenFade=ref("screenFade"),
)

interface = obj("RaceUI", [comp("Canvas", renderMode="ScreenSpaceOverlay"), race_ui], id_="raceUI", children=[
    obj("StartingGridPanel", id_="startingGridPanel", active=False, children=[
        obj("Grid", children=grid_rows),
        button("StartButton", "StartCountDown", 0),
    ]),
    obj("RacePanel", id_="racePanel", children=[
        text("Rank", "hudRank"), text("Lap", "hudLap"), text("CurrentLapTime", "hudCurrentLapTime"),
        text("PreviousLapTime", "hudPreviousLapTime"), text("BestLapTime", "hudBestLapTime"),
        text("TotalTime", "hudTotalTime"), text("Countdown", "hudCountdown", size=48),
        text("RaceInfo", "hudRaceInfo", size=24), text("FinishedText", "hudFinishedText", size=48),
        text("WrongwayText", "hudWrongwayText", size=32),
        image("WrongwayImage", "hudWrongwayImage"),
        obj("Standings", children=standing_rows),
        obj("Speedometer", children=[
            text("Speed", "gaugeSpeed"), text("Gear", "gaugeGear"),
            image("NitroBar", "gaugeNitro", fill=1),
            obj("Needle", [comp("Image")], id_="gaugeNeedle"),
        ]),
        obj("DriftPanel", id_="driftPanel", active=False, children=[
            text("TotalDriftPoints", "driftTotal"), text("CurrentDriftPoints", "driftCurrent"),
            text("DriftMultiplier", "driftMultiplier"), text("DriftStatus", "driftStatus"),
            text("GoldPoints", "driftGold"), text("SilverPoints", "driftSilver"),
            text("BronzePoints", "driftBronze"),
        ]),
        button("PauseButton", "PauseResume"),
    ]),
    obj("PausePanel", id_="pausePanel", active=False, children=[
        text("Title", None, "PAUSED", size=32),
        button("ResumeButton", "PauseResume"), button("RestartButton", "Restart"), button("ExitButton", "Exit"),
    ]),
    obj("FailRacePanel", id_="failRacePanel", active=False, children=[
        text("FailTitle", "failTitle", size=32), text("FailReason", "failReason"),
        button("RestartButton", "Restart"), button("ExitButton", "Exit"),
    ]),
    obj("RaceCompletePanel", id_="raceCompletePanel", active=False, children=[
        obj("RaceResultsPanel", id_="raceResultsPanel", children=result_rows),
        obj("DriftResultsPanel", id_="driftResultsPanel", active=False, children=[
            text("TotalPoints", "resultDriftTotal"), text("DriftRaceTime", "resultDriftTime"),
            text("BestDrift", "resultBestDrift"), text("LongestDrift", "resultLongestDrift"),
            image("Gold", "medalGold"), image("Silver", "medalSilver"), image("Bronze", "medalBronze"),
        ]),
        obj("Rewards", children=[
            text("RewardCurrency", "rewardCurrency"), text("RewardVehicle", "rewardVehicle"),
            text("RewardTrack", "rewardTrack"), text("RewardText", "rewardText"),
        ]),
        button("RestartButton", "Restart"), button("ExitButton", "Exit"),
    ]),
    obj("ReplayPanel", id_="replayPanel", active=False, children=[
        image("ProgressBar", "replayProgress", fill=0),
    ]),
    image("ScreenFade", "screenFade", color=[0, 0, 0, 0]),
])


def pad(action):
    return obj(action, [comp("Image"), comp("Button"), comp("UIButton", buttonAction=action)],
               children=[text("Label", None, action)])


# The on-screen controls of phones: a touch layout with steering buttons, and a tilt layout that steers
# with the phone. The mobile control manager shows one of them as the stored preference says.
mobile = obj("MobileControls", [comp("Canvas", renderMode="ScreenSpaceOverlay", sortingOrder=1),
                                 comp("MobileControlManager", touchPanel=ref("touchPanel"),
                                      tiltPanel=ref("tiltPanel"))], children=[
    obj("TouchPanel", id_="touchPanel", active=False, children=[
        pad(a) for a in ("Accelerate", "Brake", "Handbrake", "SteerLeft", "SteerRight", "Nitro", "SwitchCamera",
                         "Respawn", "Pause")]),
    obj("TiltPanel", id_="tiltPanel", active=False, children=[
        pad(a) for a in ("Accelerate", "Brake", "Handbrake", "Nitro", "SwitchCamera", "Respawn", "Pause")]),
])


def camera(name, id_, depth, extra=None, tag=None):
    return obj(name, [comp("Camera", depth=depth)] + (extra or []), id_=id_, tag=tag, ui=False)


session = obj("RaceSession", ui=False, children=[
    obj("RaceManager", [comp("RaceManager"), comp("DataLoader")], id_="raceManager", ui=False),
    obj("InputManager", [comp("InputManager")], ui=False),
    obj("RankManager", [comp("RankManager")], ui=False),
    obj("GameManager", [comp("GameManager")], ui=False),
    obj("ModifiedManager", [comp("ModifiedRace"), comp("reward", rewardText=ref("rewardText"))], ui=False),
    obj("SoundManager", [comp("AudioSource"), comp("SoundManager")], ui=False),
    obj("CameraManager", [comp("CameraManager", startingGridCamera=ref("gridCamera"),
                                playerCamera=ref("playerCamera"), cinematicCamera=ref("cinematicCamera"),
                                minimapCamera=ref("minimapCamera"))], ui=False, children=[
        camera("StartingGridCamera", "gridCamera", 0),
        camera("PlayerCamera", "playerCamera", -1, [comp("PlayerCamera")], tag="MainCamera"),
        camera("CinematicCamera", "cinematicCamera", 0),
        camera("MinimapCamera", "minimapCamera", 1),
    ]),
    interface,
    mobile,
])

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "assets", "resources", "Race", "RaceSession.json")
with open(out, "w") as f:
    json.dump({"object": session}, f, indent=1)
    f.write("\n")
print("wrote", os.path.normpath(out))
