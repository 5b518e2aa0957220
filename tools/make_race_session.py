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


# ---- the look -------------------------------------------------------------------------------------------
# Laid out on the 1280 x 720 reference; corner groups are anchored to their corners so other screen shapes
# keep them there. Sprites come from tools/make_ui_sprites.py (white, tinted here).

PANEL = "Sprites/UI/RoundedPanel"
BUTTON = "Sprites/UI/RoundedButton"
PILL = "Sprites/UI/Pill"
DISC = "Sprites/UI/Disc"

INK = [0.04, 0.06, 0.11, 0.78]      # HUD panels over the track
CARD = [0.07, 0.09, 0.15, 0.94]     # menu-like cards of the panels
DIM = [0, 0, 0, 0.55]               # behind a card
WHITE = [1, 1, 1, 1]
SOFT = [0.78, 0.84, 0.93, 1]        # secondary text
ACCENT = [1.0, 0.58, 0.12, 1]       # orange: the game's colour
NITRO = [0.25, 0.85, 1.0, 1]
GO_GREEN = [0.16, 0.72, 0.36, 1]
BLUE = [0.22, 0.5, 0.95, 1]
RED = [0.88, 0.24, 0.22, 1]

TOP_LEFT, TOP, TOP_RIGHT = (0, 1), (0.5, 1), (1, 1)
LEFT, CENTRE, RIGHT = (0, 0.5), (0.5, 0.5), (1, 0.5)
BOTTOM_LEFT, BOTTOM, BOTTOM_RIGHT = (0, 0), (0.5, 0), (1, 0)


def rect(anchor=CENTRE, pos=(0, 0), size=(100, 100), pivot=None, anchor_max=None):
    """Rect-transform fields: an anchor point (or anchor_max for a stretch), offset and size."""
    return {"anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor), "anchoredPosition": list(pos),
            "sizeDelta": list(size), "pivot": list(pivot or anchor)}


STRETCH = {"anchorMin": [0, 0], "anchorMax": [1, 1], "anchoredPosition": [0, 0], "sizeDelta": [0, 0],
           "pivot": [0.5, 0.5]}

button_ids = iter(range(1, 1000))


def placed(o, layout):
    """Sets the object's rect transform (the first component obj() made)."""
    if layout:
        o["components"][0]["fields"] = layout
    return o


def text(name, id_, value="", size=14, layout=None, align="UpperLeft", bold=False, color=None, spacing=None,
         active=True):
    fields = {"text": value, "fontSize": size, "alignment": align}
    if bold:
        fields["fontStyle"] = "Bold"
    if color is not None:
        fields["color"] = color
    if spacing is not None:
        fields["lineSpacing"] = spacing
    fields["raycastTarget"] = False  # labels never catch a tap meant for what lies below
    return placed(obj(name, [comp("Text", **fields)], id_=id_, active=active), layout)


def image(name, id_, color=None, fill=None, active=True, layout=None, sprite=None, sliced=False, method=None,
          children=None, raycast=False):
    fields = {}
    if color is not None:
        fields["color"] = color
    if sprite:
        fields["sprite"] = sprite
    if sliced:
        fields["type"] = "Sliced"
    if fill is not None:
        fields["type"] = "Filled"
        fields["fillAmount"] = fill
        fields["fillMethod"] = method or "Horizontal"
        fields["fillOrigin"] = 0
    if not raycast:
        fields["raycastTarget"] = False
    return placed(obj(name, [comp("Image", **fields)], id_=id_, active=active, children=children), layout)


def decor(name, layout, color=INK, sprite=PANEL, sliced=True, children=None):
    """A purely visual element: a panel, a backdrop, a stripe."""
    return image(name, None, color=color, layout=layout, sprite=sprite, sliced=sliced and sprite is not None,
                 children=children)


def button(name, method, argument=None, label=None, color=BLUE, layout=None, size=26):
    call = {"target": ref("raceUI"), "type": "RaceUI", "method": method}
    if argument is not None:
        call["argument"] = argument
    id_ = f"button{next(button_ids)}"
    o = obj(name, [comp("Image", sprite=BUTTON, type="Sliced", color=color),
                   comp("Button", onClick=[call], targetGraphic=ref(id_),
                        colors={"pressedColor": [0.72, 0.72, 0.72, 1], "highlightedColor": [1.08, 1.08, 1.08, 1]})],
            id_=id_, children=[text("Label", None, label or name.replace("Button", ""), size=size, layout=STRETCH,
                                    align="MiddleCenter", bold=True)])
    return placed(o, layout)


def row_texts(prefix, k, columns, row_layout, column_layouts, size, background, bold_first=True):
    """One racer row: a row object holding a text per column; returns (object, RacerInfoUI record)."""
    record = {}
    kids = []
    for i, column in enumerate(columns):
        id_ = f"{prefix}{k}_{column}"
        x, width, align = column_layouts[column]
        kids.append(text(column[0].upper() + column[1:], id_, size=size, bold=bold_first and i == 0,
                         align=align, color=WHITE if i < 2 else SOFT,
                         layout=rect((0, 0), (x, 0), (width, 0), pivot=(0, 0.5), anchor_max=(0, 1))))
        record[column] = ref(id_)
    comps = []
    if background:
        comps.append(comp("Image", sprite=PANEL, type="Sliced", color=background, raycastTarget=False))
    return placed(obj(f"Row{k}", comps, children=kids), row_layout(k)), record


def rows(prefix, columns, row_layout, column_layouts, size=18, background=None, stripes=False):
    objects, records = [], []
    for k in range(ROWS):
        bg = background
        if stripes:
            bg = [1, 1, 1, 0.07] if k % 2 == 0 else [1, 1, 1, 0.02]
        o, r = row_texts(prefix, k, columns, row_layout, column_layouts, size, bg)
        objects.append(o)
        records.append(r)
    return objects, records


def card(title, size, children, pos=(0, 0), blink=False):
    """A panel's card: a dim backdrop over the race, a rounded card and its title (blinking on real time when
    `blink`, so a paused race still shows life)."""
    title_text = text("Title", None, title, size=40, bold=True, align="MiddleCenter",
                      layout=rect(TOP, (0, -22), (size[0] - 60, 56), pivot=(0.5, 1)))
    if blink:
        title_text["components"].append(comp("TextAlpha"))
    return [decor("Backdrop", STRETCH, color=DIM, sprite=None),
            decor("Card", rect(CENTRE, pos, size), color=CARD,
                  children=[decor("Stripe", rect(TOP, (0, -8), (size[0] - 40, 4)), color=ACCENT, sprite=None),
                            title_text])]


# Standings on the left under the position panel; one row per racer.
standing_rows, standing_records = rows(
    "standing", ["position", "name"],
    lambda k: rect(TOP_LEFT, (0, -k * 31), (236, 28)),
    {"position": (6, 30, "MiddleCenter"), "name": (42, 188, "MiddleLeft")}, size=17, background=INK)

# Starting grid and results rows, inside their cards.
grid_rows, grid_records = rows(
    "grid", ["position", "name", "vehicleName"],
    lambda k: rect(TOP, (0, -k * 44), (560, 40), pivot=(0.5, 1)),
    {"position": (10, 50, "MiddleCenter"), "name": (76, 250, "MiddleLeft"),
     "vehicleName": (336, 214, "MiddleLeft")}, size=22, stripes=True)

RESULT_COLUMNS = {"position": (10, 50, "MiddleCenter"), "name": (76, 300, "MiddleLeft"),
                  "vehicleName": (386, 190, "MiddleLeft"), "bestLapTime": (586, 170, "MiddleCenter"),
                  "totalTime": (766, 174, "MiddleCenter")}
result_rows, result_records = rows(
    "result", ["position", "name", "vehicleName", "bestLapTime", "totalTime"],
    lambda k: rect(TOP, (0, -k * 38), (940, 35), pivot=(0.5, 1)), RESULT_COLUMNS, size=20, stripes=True)


def header(columns, labels, width):
    kids = []
    for column, label in zip(columns, labels):
        x, w, align = columns[column]
        kids.append(text(label, None, label, size=15, bold=True, color=ACCENT, align=align,
                         layout=rect((0, 0), (x, 0), (w, 0), pivot=(0, 0.5), anchor_max=(0, 1))))
    return placed(obj("Header", children=kids), rect(TOP, (0, 34), (width, 28), pivot=(0.5, 1)))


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
        "playerColor": [0.35, 1.0, 0.45, 1],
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

GOLD, SILVER, BRONZE = [1.0, 0.8, 0.2, 1], [0.8, 0.83, 0.88, 1], [0.82, 0.52, 0.28, 1]


def time_text(name, id_, k):
    return text(name, id_, size=21, bold=k == 0, align="MiddleRight", color=WHITE if k == 0 else SOFT,
                layout=rect(TOP_RIGHT, (-30, -22 - 31 * k), (280, 30)))


speedometer = placed(obj("Speedometer", children=[
    decor("Dial", STRETCH, color=INK, sprite=DISC, sliced=False),
    decor("Ticks", rect(CENTRE, (0, 0), (244, 244)), color=[1, 1, 1, 0.85], sprite="Sprites/UI/GaugeTicks",
          sliced=False),
    text("Speed", "gaugeSpeed", size=30, bold=True, align="MiddleCenter", layout=rect(CENTRE, (0, -52), (220, 40))),
    decor("GearBox", rect(CENTRE, (0, -94), (46, 38)), color=ACCENT),
    text("Gear", "gaugeGear", size=26, bold=True, align="MiddleCenter", color=[0.05, 0.05, 0.08, 1],
         layout=rect(CENTRE, (0, -94), (46, 38))),
    decor("NitroTrack", rect(BOTTOM_LEFT, (-24, 14), (300, 24), pivot=(1, 0)), color=INK, sprite=PILL),
    image("NitroBar", "gaugeNitro", fill=1, color=NITRO, sprite=PILL,
          layout=rect(BOTTOM_LEFT, (-28, 18), (292, 16), pivot=(1, 0))),
    text("NitroLabel", None, "NITRO", size=16, bold=True, color=NITRO, align="LowerRight",
         layout=rect(BOTTOM_LEFT, (-28, 42), (200, 22), pivot=(1, 0))),
    image("Needle", "gaugeNeedle", color=[1.0, 0.32, 0.16, 1], sprite="Sprites/UI/Needle",
          layout=rect(CENTRE, (0, 0), (104, 13), pivot=(0.9375, 0.5))),
    decor("Hub", rect(CENTRE, (0, 0), (22, 22)), color=[0.92, 0.94, 1, 1], sprite=DISC, sliced=False),
]), rect(BOTTOM_RIGHT, (-20, 16), (250, 250)))

interface = obj("RaceUI", [comp("Canvas", renderMode="ScreenSpaceOverlay"), race_ui], id_="raceUI", children=[
    placed(obj("StartingGridPanel", id_="startingGridPanel", active=False, children=card(
        "STARTING GRID", (640, 560), []) + [
        placed(obj("Grid", children=grid_rows), rect(CENTRE, (0, 150), (560, 360), pivot=(0.5, 1))),
        button("StartButton", "StartCountDown", 0, label="START", color=GO_GREEN,
               layout=rect(CENTRE, (0, -226), (280, 64)), size=30),
    ]), STRETCH),
    placed(obj("RacePanel", id_="racePanel", children=[
        decor("PositionPanel", rect(TOP_LEFT, (16, -16), (236, 112))),
        decor("TimesPanel", rect(TOP_RIGHT, (-16, -16), (310, 136))),
        text("Rank", "hudRank", size=44, bold=True, align="MiddleLeft", layout=rect(TOP_LEFT, (32, -18), (214, 56))),
        text("Lap", "hudLap", size=26, bold=True, align="MiddleLeft", color=ACCENT,
             layout=rect(TOP_LEFT, (33, -76), (214, 40))),
        time_text("CurrentLapTime", "hudCurrentLapTime", 0),
        time_text("PreviousLapTime", "hudPreviousLapTime", 1),
        time_text("BestLapTime", "hudBestLapTime", 2),
        time_text("TotalTime", "hudTotalTime", 3),
        text("Countdown", "hudCountdown", size=160, bold=True, align="MiddleCenter", color=[1, 0.86, 0.2, 1],
             layout=rect(CENTRE, (0, 40), (700, 220))),
        text("RaceInfo", "hudRaceInfo", size=30, bold=True, align="MiddleCenter",
             layout=rect(TOP, (0, -200), (900, 50), pivot=(0.5, 1))),
        text("FinishedText", "hudFinishedText", size=72, bold=True, align="MiddleCenter", color=[1, 0.86, 0.2, 1],
             layout=rect(CENTRE, (0, 60), (1200, 120))),
        text("WrongwayText", "hudWrongwayText", size=48, bold=True, align="MiddleCenter", color=[1, 0.3, 0.25, 1],
             layout=rect(CENTRE, (0, 110), (700, 70))),
        image("WrongwayImage", "hudWrongwayImage", color=[1, 0.3, 0.25, 0.95], sprite="Sprites/UI/Warning",
              layout=rect(CENTRE, (0, 200), (104, 104))),
        placed(obj("Standings", children=standing_rows), rect(TOP_LEFT, (16, -140), (236, 31 * ROWS))),
        speedometer,
        # The track from above, drawn by the minimap camera into its texture while racing.
        decor("MinimapFrame", rect(BOTTOM_LEFT, (12, 12), (218, 218)), color=INK),
        placed(obj("Minimap", [comp("RawImage", renderTexture="Race/Minimap", raycastTarget=False)]),
               rect(BOTTOM_LEFT, (21, 21), (200, 200))),
        placed(obj("DriftPanel", id_="driftPanel", active=False, children=[
            text("TotalDriftPoints", "driftTotal", size=40, bold=True, align="MiddleCenter",
                 layout=rect(TOP, (0, -16), (600, 52))),
            text("CurrentDriftPoints", "driftCurrent", size=30, bold=True, align="MiddleCenter", color=ACCENT,
                 layout=rect(TOP, (0, -70), (600, 40))),
            text("DriftMultiplier", "driftMultiplier", size=28, bold=True, align="MiddleCenter", color=NITRO,
                 layout=rect(TOP, (0, -110), (600, 36))),
            text("DriftStatus", "driftStatus", size=28, bold=True, align="MiddleCenter",
                 layout=rect(TOP, (0, -150), (800, 40))),
            decor("MedalPanel", rect(TOP_RIGHT, (-16, -220), (200, 104))),
            text("GoldPoints", "driftGold", size=20, bold=True, align="MiddleRight", color=GOLD,
                 layout=rect(TOP_RIGHT, (-30, -226), (170, 30))),
            text("SilverPoints", "driftSilver", size=20, bold=True, align="MiddleRight", color=SILVER,
                 layout=rect(TOP_RIGHT, (-30, -256), (170, 30))),
            text("BronzePoints", "driftBronze", size=20, bold=True, align="MiddleRight", color=BRONZE,
                 layout=rect(TOP_RIGHT, (-30, -286), (170, 30))),
        ]), STRETCH),
        button("PauseButton", "PauseResume", label="II", color=[0.2, 0.24, 0.34, 0.9],
               layout=rect(TOP_RIGHT, (-16, -162), (64, 48)), size=24),
    ]), STRETCH),
    placed(obj("PausePanel", id_="pausePanel", active=False, children=card("PAUSED", (440, 420), [], blink=True) + [
        button("ResumeButton", "PauseResume", label="RESUME", color=GO_GREEN, layout=rect(CENTRE, (0, 50), (300, 62))),
        button("RestartButton", "Restart", label="RESTART", color=BLUE, layout=rect(CENTRE, (0, -28), (300, 62))),
        button("ExitButton", "Exit", label="EXIT", color=RED, layout=rect(CENTRE, (0, -106), (300, 62))),
    ]), STRETCH),
    placed(obj("FailRacePanel", id_="failRacePanel", active=False, children=[
        decor("Backdrop", STRETCH, color=DIM, sprite=None),
        decor("Card", rect(CENTRE, (0, 0), (620, 380)), color=CARD, children=[
            decor("Stripe", rect(TOP, (0, -8), (580, 4)), color=RED, sprite=None)]),
        text("FailTitle", "failTitle", size=44, bold=True, align="MiddleCenter", color=[1, 0.36, 0.3, 1],
             layout=rect(CENTRE, (0, 118), (580, 60))),
        text("FailReason", "failReason", size=24, align="MiddleCenter", color=SOFT,
             layout=rect(CENTRE, (0, 36), (560, 90))),
        button("RestartButton", "Restart", label="RESTART", color=BLUE, layout=rect(CENTRE, (-140, -110), (250, 62))),
        button("ExitButton", "Exit", label="EXIT", color=RED, layout=rect(CENTRE, (140, -110), (250, 62))),
    ]), STRETCH),
    placed(obj("RaceCompletePanel", id_="raceCompletePanel", active=False, children=card(
        "RACE RESULTS", (1000, 640), []) + [
        placed(obj("RaceResultsPanel", id_="raceResultsPanel", children=[
            header(RESULT_COLUMNS, ["POS", "RACER", "VEHICLE", "BEST LAP", "TOTAL"], 940)] + result_rows),
            rect(CENTRE, (0, 190), (940, 38 * ROWS), pivot=(0.5, 1))),
        placed(obj("DriftResultsPanel", id_="driftResultsPanel", active=False, children=[
            text("TotalPoints", "resultDriftTotal", size=34, bold=True, align="MiddleLeft",
                 layout=rect(TOP_LEFT, (40, -20), (600, 48))),
            text("DriftRaceTime", "resultDriftTime", size=26, align="MiddleLeft", color=SOFT,
                 layout=rect(TOP_LEFT, (40, -80), (600, 40))),
            text("BestDrift", "resultBestDrift", size=26, align="MiddleLeft", color=SOFT,
                 layout=rect(TOP_LEFT, (40, -124), (600, 40))),
            text("LongestDrift", "resultLongestDrift", size=26, align="MiddleLeft", color=SOFT,
                 layout=rect(TOP_LEFT, (40, -168), (600, 40))),
            image("Gold", "medalGold", color=GOLD, sprite=DISC, layout=rect(TOP_RIGHT, (-60, -30), (150, 150))),
            image("Silver", "medalSilver", color=SILVER, sprite=DISC, layout=rect(TOP_RIGHT, (-60, -30), (150, 150))),
            image("Bronze", "medalBronze", color=BRONZE, sprite=DISC, layout=rect(TOP_RIGHT, (-60, -30), (150, 150))),
        ]), rect(CENTRE, (0, 190), (940, 260), pivot=(0.5, 1))),
        placed(obj("Rewards", children=[
            text("RewardCurrency", "rewardCurrency", size=24, bold=True, align="MiddleCenter", color=GOLD,
                 layout=rect(TOP, (0, 0), (900, 30), pivot=(0.5, 1))),
            text("RewardVehicle", "rewardVehicle", size=20, align="MiddleCenter", color=NITRO,
                 layout=rect(TOP, (0, -30), (900, 26), pivot=(0.5, 1))),
            text("RewardTrack", "rewardTrack", size=20, align="MiddleCenter", color=NITRO,
                 layout=rect(TOP, (0, -56), (900, 26), pivot=(0.5, 1))),
            text("RewardText", "rewardText", size=20, align="MiddleCenter", color=SOFT,
                 layout=rect(TOP, (0, -82), (900, 26), pivot=(0.5, 1))),
        ]), rect(CENTRE, (0, -124), (900, 108), pivot=(0.5, 1))),
        button("RestartButton", "Restart", label="RESTART", color=BLUE, layout=rect(CENTRE, (-140, -274), (250, 58))),
        button("ExitButton", "Exit", label="EXIT", color=RED, layout=rect(CENTRE, (140, -274), (250, 58))),
    ]), STRETCH),
    placed(obj("ReplayPanel", id_="replayPanel", active=False, children=[
        text("ReplayLabel", None, "REPLAY", size=30, bold=True, color=ACCENT, align="MiddleLeft",
             layout=rect(TOP_LEFT, (28, -20), (300, 44))),
        decor("ProgressTrack", rect(BOTTOM, (0, 24), (804, 26)), color=INK, sprite=PILL),
        image("ProgressBar", "replayProgress", fill=0, color=ACCENT, sprite=PILL,
              layout=rect(BOTTOM, (0, 28), (796, 18))),
    ]), STRETCH),
    image("ScreenFade", "screenFade", color=[0, 0, 0, 0], layout=STRETCH),
])


# The pads keep clear of the HUD on every screen shape, 16:9 to the long 20:9 phones and 4:3 tablets:
# the steering arrows sit between the minimap and the car; the pedals between the car and the
# speedometer, with drift and nitro beside them above the speedometer but left of the drift medals and
# the lap times (a long phone's short screen brings those down almost to the speedometer); the camera and
# respawn pads at the top, outside the drift scores. The HUD's pause button is the one pause of every layout: a second one
# beside it was one too many.
PAD_PLACES = {
    "SteerLeft": rect(BOTTOM_LEFT, (244, 20), (112, 150)), "SteerRight": rect(BOTTOM_LEFT, (366, 20), (112, 150)),
    "Accelerate": rect(BOTTOM_RIGHT, (-336, 90), (120, 160)), "Brake": rect(BOTTOM_RIGHT, (-336, 260), (120, 90)),
    "Handbrake": rect(BOTTOM_RIGHT, (-226, 276), (100, 90)), "Nitro": rect(BOTTOM_RIGHT, (-226, 376), (100, 80)),
    "SwitchCamera": rect(TOP_LEFT, (268, -16), (110, 48)), "Respawn": rect(TOP_RIGHT, (-336, -16), (110, 48)),
}
PAD_LABELS = {"SteerLeft": "<", "SteerRight": ">", "Accelerate": "GAS", "Brake": "BRAKE", "Handbrake": "DRIFT",
              "Nitro": "NITRO", "SwitchCamera": "CAM", "Respawn": "RESET"}
PAD_LABEL_SIZES = {"SteerLeft": 48, "SteerRight": 48}  # the arrows read at a glance, beside the words


def pad(action):
    return placed(obj(action, [comp("Image", sprite=BUTTON, type="Sliced", color=[0.1, 0.12, 0.2, 0.55]),
                               comp("Button"), comp("UIButton", buttonAction=action)],
                      children=[text("Label", None, PAD_LABELS.get(action, action), bold=True,
                                     size=PAD_LABEL_SIZES.get(action, 24), align="MiddleCenter",
                                     color=[1, 1, 1, 0.9], layout=STRETCH)]),
                  PAD_PLACES.get(action))

# The on-screen controls of phones: a touch layout with steering buttons, and a tilt layout that steers
# with the phone. The mobile control manager shows one of them as the stored preference says.
mobile = obj("MobileControls", [comp("Canvas", renderMode="ScreenSpaceOverlay", sortingOrder=1),
                                 comp("MobileControlManager", touchPanel=ref("touchPanel"),
                                      tiltPanel=ref("tiltPanel"))], children=[
    placed(obj("TouchPanel", id_="touchPanel", active=False, children=[
        pad(a) for a in ("Accelerate", "Brake", "Handbrake", "SteerLeft", "SteerRight", "Nitro", "SwitchCamera",
                         "Respawn")]), STRETCH),
    placed(obj("TiltPanel", id_="tiltPanel", active=False, children=[
        pad(a) for a in ("Accelerate", "Brake", "Handbrake", "Nitro", "SwitchCamera", "Respawn")]),
           STRETCH),
])


# Layers the cameras draw: the race views leave out the minimap's markers; the minimap draws only the
# road and those markers, so it costs a handful of draws.
LAYER_GROUND, LAYER_MINIMAP = 8, 11
RACE_VIEW_MASK = -1 & ~(1 << LAYER_MINIMAP)
MINIMAP_MASK = (1 << LAYER_GROUND) | (1 << LAYER_MINIMAP)


def camera(name, id_, depth, extra=None, tag=None, **fields):
    fields.setdefault("cullingMask", RACE_VIEW_MASK)
    return obj(name, [comp("Camera", depth=depth, **fields)] + (extra or []), id_=id_, tag=tag, ui=False)


# The minimap: straight down from high above the player's car, turning with it, into a small texture
# that the HUD shows in its corner (so it never covers the race itself).
minimap_camera = camera("MinimapCamera", "minimapCamera", 1,
                        [comp("MinimapFollowTarget", height=100, followPosition=True, followRotation=True)],
                        cullingMask=MINIMAP_MASK, orthographic=True, orthographicSize=70, nearClipPlane=1, farClipPlane=400,
                        clearFlags="SolidColor", backgroundColor=[0.2, 0.32, 0.2, 1], targetTexture="Race/Minimap")
minimap_camera["rotation"] = [90, 0, 0]


# The race's cues, the named sounds the menu and the race ask for, and the music (tools/make_sounds.py).
# The music waits for the countdown to end: the beeps and "GO!" are heard on their own.
SOUND_MANAGER = dict(
    defaultSounds={"countdownSound": "Sounds/Race/Countdown", "startRaceSound": "Sounds/Race/Go",
                   "checkpointSound": "Sounds/Race/Checkpoint", "speedTrapSound": "Sounds/Race/SpeedTrap"},
    additionalGameSounds=[{"soundName": name, "sound": "Sounds/UI/" + name}
                          for name in ("Button", "Buy", "Change", "Air")],
    musicStart="AfterCountdown",
    backgroundMusic=["Music/Race_1", "Music/Race_2"],
)


session = obj("RaceSession", ui=False, children=[
    obj("RaceManager", [comp("RaceManager", racerName="Race/Markers/RacerName",
                             playerPointer="Race/Markers/PlayerPointer",
                             opponentPointer="Race/Markers/OpponentPointer"), comp("DataLoader")],
        id_="raceManager", ui=False),
    obj("InputManager", [comp("InputManager")], ui=False),
    obj("RankManager", [comp("RankManager")], ui=False),
    obj("GameManager", [comp("GameManager")], ui=False),
    obj("ModifiedManager", [comp("ModifiedRace"), comp("reward", rewardText=ref("rewardText"))], ui=False),
    obj("SoundManager", [comp("AudioSource"), comp("SoundManager", **SOUND_MANAGER)], ui=False),
    obj("CameraManager", [comp("CameraManager", startingGridCamera=ref("gridCamera"),
                                playerCamera=ref("playerCamera"), cinematicCamera=ref("cinematicCamera"),
                                minimapCamera=ref("minimapCamera"))], ui=False, children=[
        camera("StartingGridCamera", "gridCamera", 0),
        camera("PlayerCamera", "playerCamera", -1, [comp("PlayerCamera")], tag="MainCamera"),
        camera("CinematicCamera", "cinematicCamera", 0, [comp("CinematicCamera")]),
        minimap_camera,
        # A view circling the player's car (screenshots, the replay's show); off until something turns it on.
        obj("OrbitCamera", [{"type": "Camera", "enabled": False, "fields": {"depth": 0, "cullingMask": RACE_VIEW_MASK}},
                            comp("OrbitAroundCamera")],
            id_="orbitCamera", ui=False),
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
