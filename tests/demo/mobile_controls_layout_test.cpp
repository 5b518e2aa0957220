// The phone's on-screen controls laid over the race HUD, on the screen shapes phones and tablets have:
// no pad hides the player's position, lap, times, standings, minimap, speedometer, nitro bar, drift
// medals or the pause button, the pads do not overlap one another, and one pause button shows and
// pauses.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/mobile_control_manager.h"
#include "control/player_control.h"
#include "demo/windowed_race.h"
#include "effects/ui_button.h"
#include "platform/core/rect.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/storage/key_value_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "race/race_manager.h"
#include "ui/race_ui.h"

namespace nl {
namespace mobile_controls_layout_test {
namespace {

// Picks SDL's offscreen video driver so the tests need no display. A driver already named in the
// environment is kept. It must run before anything starts SDL video, because SDL reads the
// variable at that point.
void UseHiddenDevices() {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

// Holds copies taken at one moment. An entry goes stale once its canvas is resized, so
// CheckLayouts gathers a new list for each screen.
struct Placed {
    std::string name;
    Rect rect;  // layout units of its canvas, from the bottom-left
};

// Walks depth first, parent before children, and appends without clearing the list. Inactive
// objects are not filtered out here; the callers test activeInHierarchy themselves.
void Collect(Transform* t, std::vector<GameObject*>& into) {
    into.push_back(t->gameObject());
    for (int i = 0; i < t->childCount(); ++i) Collect(t->GetChild(i), into);
}

// A null root gives an empty list, and the root itself is the first entry otherwise.
std::vector<GameObject*> Descendants(GameObject* root) {
    std::vector<GameObject*> all;
    if (root) Collect(root->transform(), all);
    return all;
}

// The object must have a RectTransform, since the component is used without a test. HudInformation
// and CentreOf look for one before they call this.
Rect RectOf(GameObject* o) {
    return o->GetComponent<RectTransform>()->canvasRect();
}

// What the player reads on the HUD, as it is shown now: the panels and gauges a pad must not cover.
std::vector<Placed> HudInformation(GameObject* raceUi) {
    // These are matched against the whole object name. An element renamed in the HUD would drop
    // out of the overlap check unnoticed, unless CheckLayouts asserts its presence.
    static const char* const kNamed[] = {"PositionPanel", "TimesPanel", "MinimapFrame", "Speedometer",
                                         "NitroTrack",    "NitroLabel", "PauseButton",  "MedalPanel"};
    std::vector<Placed> shown;
    for (GameObject* o : Descendants(raceUi)) {
        // A hidden element takes no room on the screen, so a pad may lie over its place.
        if (!o->activeInHierarchy() || !o->GetComponent<RectTransform>()) continue;
        for (const char* name : kNamed)
            if (o->name == name) shown.push_back({o->name, RectOf(o)});
        // Standings rows are recognised by their direct parent and not by their own names. The
        // prefix added here is what CheckLayouts counts.
        Transform* parent = o->transform()->parent();
        if (parent && parent->gameObject()->name == "Standings")
            shown.push_back({"standings " + o->name, RectOf(o)});
    }
    return shown;
}

// Buttons of the layout not in use are left out because they are inactive, which is what makes the
// pad count differ between Touch and Tilt.
std::vector<UIButton*> ShownPads(GameObject* mobile) {
    std::vector<UIButton*> pads;
    for (GameObject* o : Descendants(mobile))
        if (UIButton* b = o->GetComponent<UIButton>(); b && o->activeInHierarchy()) pads.push_back(b);
    return pads;
}

bool Has(const std::vector<Placed>& hud, const std::string& name) {
    for (const Placed& p : hud)
        if (p.name == name) return true;
    return false;
}

struct Screen {
    int width, height;
};
// 16:9 large and small, a long 20:9 phone and a 4:3 tablet.
constexpr Screen kScreens[] = {{960, 540}, {1280, 720}, {1920, 1080}, {2400, 1080}, {1024, 768}};

// Checks both layouts of the phone's controls over the race as it stands, on every screen shape.
void CheckLayouts(Engine& engine, bool drift) {
    // A failed assertion leaves only this function. LayoutOver's hook still marks the check as
    // done, but the failure stays recorded against the test.
    GameObject* raceUi = GameObject::Find("RaceUI");
    GameObject* mobile = GameObject::Find("MobileControls");
    ASSERT_TRUE(raceUi && mobile && MobileControlManager::instance);
    GameObject* player = GameObject::FindWithTag("Player");
    PlayerControl* control = player ? player->GetComponent<PlayerControl>() : nullptr;
    for (const char* type : {"Touch", "Tilt"}) {
        // The control type goes into the store first, so that the manager has the new choice when
        // UpdateControls is called.
        engine.store().SetString(MobileControlManager::kControlTypeKey, type);
        MobileControlManager::instance->UpdateControls(control);
        for (const Screen& screen : kScreens) {
            SCOPED_TRACE(std::string(type) + " layout on " + std::to_string(screen.width) + "x" +
                         std::to_string(screen.height));
            // Resizing the root canvases by hand lets one small race be measured on all five
            // screen shapes. Everything below must be read after this, since the rectangles follow
            // the canvas size.
            for (Canvas* canvas : engine.FindObjectsOfType<Canvas>())
                if (canvas->isRootCanvas()) canvas->SetScreenSize(screen.width, screen.height);
            // This is in layout units, like the rectangles from RectOf, and not in pixels.
            // Comparing pads with screen.width would go wrong wherever the canvas scale is not 1.
            const Vector2 area = mobile->GetComponent<Canvas>()->size();
            const std::vector<Placed> hud = HudInformation(raceUi);
            // Without these the overlap loop could pass simply because it had nothing to compare
            // against.
            ASSERT_TRUE(Has(hud, "MinimapFrame") && Has(hud, "Speedometer") && Has(hud, "PauseButton"));
            if (drift) {
                ASSERT_TRUE(Has(hud, "MedalPanel")) << "the drift medals are not shown";
            } else {
                int rows = 0;
                // rfind from position 0 matches only at the start of the name, so it works as a
                // prefix test.
                for (const Placed& p : hud) rows += p.name.rfind("standings ", 0) == 0 ? 1 : 0;
                ASSERT_EQ(rows, 8) << "the standings of a full grid are not all shown";
            }

            const std::vector<UIButton*> pads = ShownPads(mobile);
            int pauses = 0, steering = 0;
            for (size_t i = 0; i < pads.size(); ++i) {
                const GameObject* o = pads[i]->gameObject();
                const Rect r = RectOf(pads[i]->gameObject());
                // A pad may touch the edge of the screen but not cross it.
                EXPECT_TRUE(r.xMin() >= 0 && r.yMin() >= 0 && r.xMax() <= area.x && r.yMax() <= area.y)
                    << o->name << " leaves the screen: " << r;
                // Pads and HUD sit on different canvases, so this comparison relies on both using
                // the same layout scale.
                for (const Placed& info : hud)
                    EXPECT_FALSE(r.Overlaps(info.rect)) << o->name << " covers the HUD's " << info.name;
                // Starting at i + 1 tests each pair once and never a pad against itself: eight
                // pads make 28 pairs.
                for (size_t j = i + 1; j < pads.size(); ++j)
                    EXPECT_FALSE(r.Overlaps(RectOf(pads[j]->gameObject())))
                        << o->name << " overlaps " << pads[j]->gameObject()->name;
                // The left thumb steers, the right one drives the pedals.
                const float middle = r.x + r.width / 2;
                // Sides are judged by the pad's centre, so a wide pad may reach across the middle.
                // Actions not listed are free to sit on either side.
                switch (pads[i]->buttonAction) {
                    case UIButton::ButtonAction::SteerLeft:
                    case UIButton::ButtonAction::SteerRight:
                        ++steering;
                        EXPECT_LT(middle, area.x / 2) << o->name;
                        break;
                    case UIButton::ButtonAction::Accelerate:
                    case UIButton::ButtonAction::Brake:
                    case UIButton::ButtonAction::Handbrake:
                    case UIButton::ButtonAction::Nitro:
                        EXPECT_GT(middle, area.x / 2) << o->name;
                        break;
                    case UIButton::ButtonAction::Pause:
                        ++pauses;
                        break;
                    default:
                        break;
                }
            }
            // Tilt has two pads fewer because the phone's tilt replaces the two steering pads: 8 -
            // 2 = 6.
            EXPECT_EQ(pads.size(), std::string(type) == "Touch" ? 8u : 6u);
            EXPECT_EQ(steering, std::string(type) == "Touch" ? 2 : 0);
            // ShownPads searches only under MobileControls, so the HUD's own pause button is never
            // counted here.
            EXPECT_EQ(pauses, 0) << "a second pause button beside the HUD's";
        }
    }
}

// Runs a real race up to the picture and measures the layouts in the hook just before it is taken.
// The picture itself is of no interest, hence its small size and its removal afterwards.
void LayoutOver(const std::string& raceType, int opponents) {
    UseHiddenDevices();
    ScreenshotOptions o;
    o.race.track = "Twin Loop";
    o.race.type = raceType;
    o.race.laps = 1;
    o.race.opponents = opponents;
    o.race.progress = false;
    o.touch = true;
    o.at = 3;
    o.width = 320;
    o.height = 180;
    // The process id keeps test processes running side by side from writing the same file.
    o.file = (std::filesystem::temp_directory_path() / ("nitrolap_pads_" + std::to_string(getpid()) + ".png"))
                 .string();
    // Shows that the hook was called; otherwise a run that skipped it would pass with no layout
    // measured.
    bool checked = false;
    o.beforePicture = [&](Engine& engine) {
        CheckLayouts(engine, raceType == "Drift");
        checked = true;
    };
    std::ostringstream out, err;
    ASSERT_EQ(TakeRaceScreenshot(o, out, err), 0) << err.str();
    std::filesystem::remove(o.file);
    EXPECT_TRUE(checked);
}

TEST(MobileControlsLayoutTest, PadsKeepClearOfAFullGridsStandings) {
    // Seven opponents and the player fill the eight standings rows that CheckLayouts expects.
    LayoutOver("Circuit", 7);
}

TEST(MobileControlsLayoutTest, PadsKeepClearOfTheDriftMedals) {
    LayoutOver("Drift", 0);
}

// Mouse clicks as the touch screen's taps arrive: a press and a release over the same spot.
void PushClick(bool down, int x, int yFromTop) {
    // The motion goes first so the pointer is already over the spot when the button event is
    // handled. SDL copies pushed events into its queue, so these locals need not outlive the call.
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = x;
    move.motion.y = yFromTop;
    SDL_PushEvent(&move);
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = yFromTop;
    SDL_PushEvent(&e);
}

// The centre of a shown element in window pixels from the top-left; false when it is not shown.
bool CentreOf(const char* name, int width, int height, int& x, int& yFromTop) {
    GameObject* o = GameObject::Find(name);
    Canvas* canvas = o ? o->GetComponentInParent<Canvas>() : nullptr;
    if (!canvas || !o->GetComponent<RectTransform>()) return false;
    Canvas* root = canvas->rootCanvas();
    // The size must be set before the scale and the rectangle are read, as both depend on it.
    root->SetScreenSize(width, height);
    const float s = root->effectiveScaleFactor();
    const Rect r = RectOf(o);
    x = static_cast<int>((r.x + r.width / 2) * s);
    // Layout y grows upwards and window y downwards. With height 180, scale 0.5 and a centre at
    // layout y 80, the pixel is 180 - 1 - 40 = 139.
    yFromTop = height - 1 - static_cast<int>((r.y + r.height / 2) * s);
    return true;
}

TEST(MobileControlsLayoutTest, ATapOnTheOnePauseButtonPausesAndResumeRacesOn) {
    UseHiddenDevices();
    constexpr int kWidth = 320, kHeight = 180;
    WindowedRaceOptions o;
    o.race.track = "Twin Loop";
    o.race.laps = 1;
    o.race.opponents = 0;
    o.race.progress = false;
    o.race.playerDrives = true;
    o.race.maxRaceSeconds = 12;
    o.touch = true;
    o.hidden = true;
    o.closeWhenEnded = true;
    o.width = kWidth;
    o.height = kHeight;
    o.maxPictures = 2;
    // Each reading moves the clock on by 0.08, so the run does not depend on the machine's speed.
    // The shared pointer keeps one count across copies of the function.
    auto now = std::make_shared<double>(0);
    o.clock = [now] { return *now += 0.08; };
    // Stays at -1 until the race has started, then counts frames from 0, so the steps below do not
    // depend on the length of the countdown.
    int64_t sinceGo = -1;
    bool tapped = false, paused = false, panelShown = false, resumed = false;
    // Each flag starts at the value that fails its expectation, so a step that is never reached
    // cannot pass.
    bool padsWhileRacing = false, padsWhilePaused = true, padsAfterResume = false;
    auto padsShown = [] {
        auto* pads = MobileControlManager::instance;
        auto* canvas = pads ? pads->GetComponent<Canvas>() : nullptr;
        return canvas && canvas->enabled();
    };
    o.afterFrame = [&](Engine&) {
        RaceManager* race = RaceManager::instance;
        if (!race) return;
        if (sinceGo < 0) {
            if (race->raceStarted) sinceGo = 0;
            return;
        }
        ++sinceGo;
        int x = 0, y = 0;
        switch (sinceGo) {
            case 10:
                padsWhileRacing = padsShown();
                // Press and release are queued together and handled after this callback returns.
                // The result is therefore looked at four frames later, at 14.
                if (CentreOf("PauseButton", kWidth, kHeight, x, y)) {
                    PushClick(true, x, y);
                    PushClick(false, x, y);
                    tapped = true;
                }
                break;
            case 14:
                paused = race->_raceState == RaceManager::RaceState::Paused;
                padsWhilePaused = padsShown();
                panelShown = RaceUI::instance && RaceUI::instance->pausePanel &&
                             RaceUI::instance->pausePanel->activeInHierarchy();
                // RESUME is looked up only now, while the pause panel should be up. If it is not
                // found, no click is sent and the race is still paused at frame 18.
                if (CentreOf("ResumeButton", kWidth, kHeight, x, y)) {
                    PushClick(true, x, y);
                    PushClick(false, x, y);
                }
                break;
            case 18:
                resumed = race->_raceState == RaceManager::RaceState::Racing;
                padsAfterResume = padsShown();
                break;
            default:
                break;
        }
    };
    HeadlessRaceResult result;
    std::ostringstream err;
    // Nobody finishes a lap in these seconds: the window closes on the time limit, which is not a fault here.
    RunWindowedRace(o, result, err);
    // Checked first and fatally, because without a tap the remaining expectations would say
    // nothing about the button.
    ASSERT_TRUE(tapped) << "no pause button on the screen; " << err.str();
    // One tap is one pause: a second listener on the same tap would pause and resume at once.
    EXPECT_TRUE(paused) << "a tap on the pause button does not pause";
    EXPECT_TRUE(panelShown);
    EXPECT_TRUE(resumed) << "RESUME does not resume";
    // The pads would cover the pause panel and act under it.
    EXPECT_TRUE(padsWhileRacing);
    EXPECT_FALSE(padsWhilePaused) << "the pads stay over the pause panel";
    EXPECT_TRUE(padsAfterResume);
}

}  // namespace
}  // namespace mobile_controls_layout_test
}  // namespace nl
