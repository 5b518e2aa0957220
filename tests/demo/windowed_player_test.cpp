// The player at the wheel of the race window, on the offscreen driver: keys and mouse clicks arrive as
// the system's events, the way a keyboard and a mouse send them, and the car, the cameras, the pause
// and the respawn answer as a player expects.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "camera/camera_manager.h"
#include "camera/player_camera.h"
#include "control/input_manager.h"
#include "control/mobile_control_manager.h"
#include "control/player_control.h"
#include "demo/windowed_race.h"
#include "effects/ui_button.h"
#include "platform/app/windowed_runner.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/openal_audio_device.h"
#include "platform/core/time.h"
#include "platform/input/virtual_pad.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/texture2d.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/storage/key_value_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "race/progress_tracker.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "ui/race_ui.h"

namespace nl {
namespace windowed_player_test {
namespace {

constexpr int kWidth = 320;  ///< px, small: llvmpipe draws each picture in software
// These races are cut short by their race-time limit, which the command reports as a race that did not end.
constexpr int kStoppedAtTheLimit = 1;
// The window and the click positions worked out by CentreOnScreen both use this size, so a click
// lands where the element is drawn.
constexpr int kHeight = 180;

// Each test calls this first, because SDL reads the variable when its video starts. A driver
// already chosen in the environment is kept.
void UseHiddenDevices() {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

// A race in a hidden window on a fake clock: four game frames a picture, two pictures drawn, then the
// frames go on without drawing.
WindowedRaceOptions HiddenRace(const std::string& track) {
    // The track may be a built-in name such as "Twin Loop" or the path of a track file, as
    // FixtureOval gives. Tests change the returned options before they start the race.
    WindowedRaceOptions o;
    o.race.track = track;
    o.race.laps = 1;
    o.race.opponents = 0;
    o.race.seed = 3;
    o.race.progress = false;
    o.race.playerDrives = true;
    o.hidden = true;
    o.closeWhenEnded = true;
    o.width = kWidth;
    o.height = kHeight;
    o.maxPictures = 2;
    // The time sits behind a shared pointer so that copies of the clock function go on counting
    // from the same value instead of each starting again at zero.
    auto now = std::make_shared<double>(0);
    // Each reading is 0.08 s after the last, whatever the real time. With four frames to a picture
    // a frame is 0.02 s, so the tests count 50 frames to the second and read "3 s" at frame 150.
    o.clock = [now] { return *now += 0.08; };
    return o;
}

std::string FixtureOval() {
    return (std::filesystem::path(NITROLAP_TEST_FIXTURES) / "tracks" / "good_oval.json").string();
}

// Keys as the window hears them: a key-down when a key goes down, a key-up when it comes back.
class Keyboard {
  public:
    // Sends an event only when the state changes, so a test may call this in every frame with the
    // state it wants. Releasing a key that was never held sends nothing, since a new map entry
    // starts as false.
    void Hold(SDL_Keycode key, bool down) {
        bool& held = held_[key];
        if (held == down) return;
        held = down;
        // Zeroing the event leaves the repeat count at 0, so the press counts as a fresh one and
        // not as auto-repeat.
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
    // Down and up before the next frame: the game still sees one press.
    void Tap(SDL_Keycode key) {
        // Both events wait in the queue together. If the key is already held, the first call does
        // nothing and only the key-up goes out.
        Hold(key, true);
        Hold(key, false);
    }

  private:
    // What this object last sent, not what the game believes. The two part when the game drops its
    // keys by itself, as on losing the focus.
    std::map<SDL_Keycode, bool> held_;
};

// The pointer is moved first, so that whatever follows the mouse by its motion is already at the
// spot when the button changes. SDL counts y down from the top of the window.
void PushMouseButton(bool down, int x, int yFromTop) {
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

// Only the event is sent; the hidden window itself does not change.
void PushFocusLost() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
}

// The player's car as a test looks at it.
struct PlayerCar {
    GameObject* car = nullptr;
    Rigidbody* body = nullptr;
    Statistics* stats = nullptr;
    ProgressTracker* tracker = nullptr;
    PlayerControl* control = nullptr;

    // True only when the car and all four parts are there. The car appears some frames into the
    // run, so the tests call this from afterFrame until it succeeds, and they use the pointers
    // only inside that callback.
    bool Find() {
        car = GameObject::FindWithTag("Player");
        if (!car) return false;
        body = car->GetComponent<Rigidbody>();
        stats = car->GetComponent<Statistics>();
        tracker = car->GetComponent<ProgressTracker>();
        control = car->GetComponent<PlayerControl>();
        return body && stats && tracker && control;
    }
    // Metres per second to km/h: 10 m/s gives 36. The vertical part of the velocity counts too.
    float kmh() const { return body->velocity().magnitude() * 3.6f; }
};

// Frames since "GO!" (-1 before it).
struct RaceClock {
    // Call Tick once at the start of each afterFrame. The first frame that sees raceStarted gives
    // 0 and the next gives 1, so a switch on sinceGo meets each number once. It counts frames and
    // not race time, so it runs on while the race is paused.
    int64_t sinceGo = -1;
    void Tick() {
        if (sinceGo >= 0)
            ++sinceGo;
        else if (RaceManager::instance && RaceManager::instance->raceStarted)
            sinceGo = 0;
    }
};

// Asks for activeInHierarchy, so a panel that is switched on under a hidden parent counts as
// hidden. No manager or no panel also gives false.
bool TouchPanelShown() {
    MobileControlManager* phone = MobileControlManager::instance;
    return phone && phone->touchPanel && phone->touchPanel->activeInHierarchy();
}

// ---- the throttle ----

TEST(WindowedPlayerTest, TheThrottleKeyDrivesThePlayersCarAndTheComputerOnlyWithWatch) {
    UseHiddenDevices();
    struct Case {
        const char* what;
        SDL_Keycode key;  // held from "GO!"; SDLK_UNKNOWN: nothing pressed
        bool playerDrives;
        float minKmh, maxKmh;  // 3 s after "GO!"
    } cases[] = {
        // The cars take about nine seconds to 100 km/h.
        {"the up arrow", SDLK_UP, true, 25, 400},
        {"W", SDLK_w, true, 25, 400},
        {"no key: the car waits for its driver", SDLK_UNKNOWN, true, 0, 2},
        {"--watch: the computer drives", SDLK_UNKNOWN, false, 20, 400},
    };
    // Each case runs a whole race of its own with new helpers, so no held key or frame count
    // carries over to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowedRaceOptions options = HiddenRace("Twin Loop");
        options.race.playerDrives = c.playerDrives;
        // Three seconds of race after the countdown, and a little more.
        options.race.maxRaceSeconds = 11;
        Keyboard keys;
        RaceClock clock;
        PlayerCar player;
        // Stays at -1 if frame 150 never comes, which the check after the race tells apart from a
        // car that stands still at 0.
        float kmhAtThree = -1;
        Vector3 grid;              // where the car stood when first seen
        float rolledBeforeGo = 0;  ///< m along the ground
        bool noteShown = false, phoneShown = false, carFound = false, hintBeforeGo = false;
        options.afterFrame = [&](Engine&) {
            clock.Tick();
            // The search repeats in each frame until there is a car. If the car lacks one of its
            // parts, carFound stays false and the rest of the callback is skipped.
            if (!player.car) {
                carFound = player.Find();
                if (carFound) grid = player.car->transform()->position();
            }
            if (!carFound) return;
            // These flags keep a true once they have it, so something shown for a single frame is
            // still noticed after the race.
            noteShown = noteShown || GameObject::Find("ComputerDriverNote") != nullptr;
            if (clock.sinceGo < 0) hintBeforeGo = hintBeforeGo || GameObject::Find("ControlsHint") != nullptr;
            phoneShown = phoneShown || TouchPanelShown();
            if (clock.sinceGo < 0) {
                // The cars drop onto the grid: only a move along the ground counts.
                Vector3 moved = player.car->transform()->position() - grid;
                moved.y = 0;
                rolledBeforeGo = std::max(rolledBeforeGo, moved.magnitude());
            }
            // Frame 0 comes once, so the key goes down once and stays down until after the race.
            if (clock.sinceGo == 0 && c.key != SDLK_UNKNOWN) keys.Hold(c.key, true);
            // 150 frames of 0.02 s are the 3 s that the limits in the table are written for.
            if (clock.sinceGo == 150) kmhAtThree = player.kmh();
        };
        HeadlessRaceResult result;
        std::ostringstream err;
        ASSERT_EQ(RunWindowedRace(options, result, err), kStoppedAtTheLimit) << err.str();
        // Lets go of the up arrow or W. In the cases without a key nothing was held, so nothing is
        // sent.
        keys.Hold(c.key, false);
        ASSERT_TRUE(carFound) << "no player's car with a body, statistics, a tracker and a control";
        ASSERT_GE(kmhAtThree, 0) << "the race never ran 3 s past \"GO!\"";
        // Nine seconds to 100 km/h would be about 33 km/h after three at an even rate, so a lower
        // limit of 25 leaves room for a slow start.
        EXPECT_GE(kmhAtThree, c.minKmh);
        EXPECT_LE(kmhAtThree, c.maxKmh);
        EXPECT_LT(rolledBeforeGo, 0.5f) << "the car moved during the countdown";
        // Both ways are checked: the note must appear when the computer drives and must never
        // appear when the player does.
        EXPECT_EQ(noteShown, !c.playerDrives) << "the note that the computer drives";
        EXPECT_EQ(hintBeforeGo, c.playerDrives) << "the keys told during the countdown";
        EXPECT_FALSE(phoneShown) << "the phone's controls on a desktop without --touch";
    }
}

// ---- respawn, pause, camera and look keys ----

TEST(WindowedPlayerTest, RespawnPauseCameraAndLookKeysAnswerInTheWindow) {
    // The test is a script keyed on the frame number after "GO!". Most steps check what the step
    // before sent and then send the next input two frames ahead of its own check, so steps cannot
    // be moved closer together.
    UseHiddenDevices();
    WindowedRaceOptions options = HiddenRace("Twin Loop");
    // The limit has to cover the countdown and the 252 frames of the script, about 5 s at 0.02 s
    // each.
    options.race.maxRaceSeconds = 16;
    Keyboard keys;
    RaceClock clock;
    PlayerCar player;
    std::vector<std::string> failures;
    // Failures are collected and reported after the race, so one wrong answer does not hide the
    // later ones. The clock is captured by reference, so each message carries the frame in which
    // its check ran.
    auto expect = [&failures, &clock](bool ok, const std::string& what) {
        if (!ok) failures.push_back("at frame " + std::to_string(clock.sinceGo) + " after GO: " + what);
    };
    int lastFrame = -1;
    float kmhAtPause = 0;
    options.afterFrame = [&](Engine& engine) {
        clock.Tick();
        if (!player.car && !player.Find()) return;
        // Looked up anew in each frame, and null while the manager, its player camera or the
        // component is not there yet.
        PlayerCamera* camera = CameraManager::instance && CameraManager::instance->playerCamera
                                   ? CameraManager::instance->playerCamera->GetComponent<PlayerCamera>()
                                   : nullptr;
        RaceManager* race = RaceManager::instance;
        const int64_t f = clock.sinceGo;
        if (f < 0 || !camera || !race) return;
        // Moves only in frames where the camera and the race were both found, so the check after
        // the race proves that the script got to its last step.
        lastFrame = static_cast<int>(f);
        // Events pushed after frame f are read in frame f + 1 and checked after it, in frame f + 2.
        switch (f) {
            case 0:
                // The throttle stays down through the camera and look steps, so the car is moving
                // when the pause comes and holding still means something.
                keys.Hold(SDLK_UP, true);
                break;
            case 100: {
                // The cast gives null for any other audio device. The next check asks for the
                // pointer again before using it, because expect does not stop the script.
                auto* card = dynamic_cast<OpenAlAudioDevice*>(&Audio(engine));
                expect(card != nullptr, "the race in the window plays through OpenAL");
                expect(card && card->soundCount() > 0, "the race's sounds reach the sound card");
                // -1 stands for the chase view, and mounts on the car count from 0, so one press
                // of V must give exactly 0.
                expect(camera->index == -1, "the chase view before switching");
                expect(GameObject::Find("ControlsHint"), "the keys are told in the first seconds of racing");
                keys.Tap(SDLK_v);
                break;
            }
            case 102:
                expect(camera->index == 0, "V moves the player camera to the car's first mount");
                keys.Hold(SDLK_q, true);
                break;
            case 104:
                expect(camera->lookLeft && !camera->lookRight, "Q held looks left");
                // The release and the next press go out in the same frame. Two frames later the
                // old side must be off and the new one on, so a look that sticks is caught as
                // well.
                keys.Hold(SDLK_q, false);
                keys.Hold(SDLK_e, true);
                break;
            case 106:
                expect(camera->lookRight && !camera->lookLeft, "E held looks right");
                keys.Hold(SDLK_e, false);
                keys.Hold(SDLK_c, true);
                break;
            case 108:
                expect(camera->lookBack, "C held looks back");
                keys.Hold(SDLK_c, false);
                break;
            case 110:
                expect(!camera->lookLeft && !camera->lookRight && !camera->lookBack,
                       "letting go of the look keys looks ahead again");
                // The speed is taken in the frame that sends Escape, one frame before the game
                // reads it. Even full throttle adds only about 0.2 km/h in a frame, well inside
                // the 1 km/h allowed at frame 130.
                kmhAtPause = player.kmh();
                keys.Tap(SDLK_ESCAPE);
                break;
            case 112:
                // The script goes on during the pause, because afterFrame is still called with the
                // time scale at 0.
                expect(race->_raceState == RaceManager::RaceState::Paused, "Escape pauses");
                expect(Time::timeScale() == 0, "the pause stops time");
                expect(Audio(engine).volume() == 0, "the pause silences the listener");
                expect(!GameObject::Find("ControlsHint"), "the pause panel has the screen to itself");
                break;
            case 130:
                // 18 frames after the pause was seen, with the throttle still held, a running car
                // would have gained about 4 km/h.
                expect(std::abs(player.kmh() - kmhAtPause) < 1, "the car holds still while paused");
                keys.Tap(SDLK_ESCAPE);
                break;
            case 132:
                expect(race->_raceState == RaceManager::RaceState::Racing, "Escape again resumes");
                expect(Time::timeScale() == 1, "time runs again");
                expect(Audio(engine).volume() > 0, "the sound comes back");
                // Sent only after the resume was checked, so the pause at frame 134 can come only
                // from the lost focus.
                PushFocusLost();
                break;
            case 134:
                expect(race->_raceState == RaceManager::RaceState::Paused, "losing the focus pauses");
                expect(Audio(engine).volume() == 0, "and silences the listener");
                keys.Tap(SDLK_ESCAPE);
                break;
            case 136:
                expect(race->_raceState == RaceManager::RaceState::Racing, "Escape resumes after focus loss");
                // Leaving the window let go of every key: the player presses the throttle again.
                keys.Hold(SDLK_UP, false);
                // The release just before matters: held_ still says the key is down, and without
                // it this call would see no change and send nothing.
                keys.Hold(SDLK_UP, true);
                break;
            case 250:
                // The respawn needs a node to go back to, so this is checked before Return is
                // pressed.
                expect(player.stats->lastPassedNode, "the car passed a node in 5 s of full throttle");
                expect(player.kmh() > 20, "the car is moving before the respawn");
                expect(!GameObject::Find("ControlsHint"),
                       "the keys' hint goes after a few seconds of racing");
                keys.Tap(SDLK_RETURN);
                break;
            case 252:
                // A missing node was already reported at frame 250, so the distance is simply left
                // out here.
                if (Transform* node = player.stats->lastPassedNode.get()) {
                    const float d = (player.car->transform()->position() - node->position()).magnitude();
                    expect(d < 1.5f,
                           "Return puts the car on its last node (" + std::to_string(d) + " m away)");
                }
                // The up arrow is still held, so the car may have picked up a little speed since
                // it was put down. The limit is therefore not zero.
                expect(player.kmh() < 5, "the respawned car starts from rest");
                break;
            default:
                break;
        }
        // Runs in each frame after "GO!" and not only at the scripted ones, so a control that is
        // off for a short time is caught too.
        expect(player.control->enabled(), "the player's control stays on");
    };
    HeadlessRaceResult result;
    std::ostringstream err;
    ASSERT_EQ(RunWindowedRace(options, result, err), kStoppedAtTheLimit) << err.str();
    keys.Hold(SDLK_UP, false);
    EXPECT_GE(lastFrame, 252) << "the race ended before the script ran";
    // Each collected message becomes a failure of its own, with its frame number.
    for (const std::string& f : failures) ADD_FAILURE() << f;
}

// ---- a game pad ----

TEST(WindowedPlayerTest, APadPluggedInDuringTheRaceDrivesAndAKeyHandsBackToTheKeyboard) {
    UseHiddenDevices();
    // A hidden window never has the focus, which pads otherwise need.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // The hint above is set before the race starts SDL's pad handling, so it holds from the first
    // reading.
    WindowedRaceOptions options = HiddenRace("Twin Loop");
    options.race.maxRaceSeconds = 12;
    RaceClock clock;
    PlayerCar player;
    Keyboard keys;
    // Empty until frame 0, so the race starts without this pad and has to notice it being plugged
    // in.
    std::unique_ptr<inputtest::VirtualPad> pad;
    float kmhAtThree = -1;
    // Both devices start as the opposite of what is expected, so a step that never ran fails the
    // test instead of passing by chance.
    InputManager::InputDevice afterTrigger = InputManager::InputDevice::Keyboard;
    InputManager::InputDevice afterKey = InputManager::InputDevice::XboxController;
    bool pausedByStart = false, resumedByStart = false;
    options.afterFrame = [&](Engine&) {
        clock.Tick();
        if (!player.car && !player.Find()) return;
        InputManager* manager = InputManager::instance;
        RaceManager* race = RaceManager::instance;
        if (!manager || !race) return;
        switch (clock.sinceGo) {
            case 0:
                pad = std::make_unique<inputtest::VirtualPad>();
                // A full pull, left on until frame 150, so the speed read there comes from the pad
                // alone.
                pad->SetTrigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
                break;
            case 10:
                afterTrigger = manager->inputDevice;
                break;
            // The window reads the pads once a picture (four frames here): each press is held for ten.
            case 150:
                // The speed is read before the trigger is let go. The trigger has to go back to 0
                // here so that the pad is idle when the key takes over at frame 190.
                kmhAtThree = player.kmh();
                pad->SetTrigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
                pad->SetButton(SDL_CONTROLLER_BUTTON_START, true);
                break;
            case 160:
                pausedByStart = race->_raceState == RaceManager::RaceState::Paused;
                // The game must see Start come up before it can see a second press. Ten frames
                // cover at least two readings of the pads, so neither state is missed.
                pad->SetButton(SDL_CONTROLLER_BUTTON_START, false);
                break;
            case 170:
                pad->SetButton(SDL_CONTROLLER_BUTTON_START, true);
                break;
            case 180:
                resumedByStart = race->_raceState == RaceManager::RaceState::Racing;
                pad->SetButton(SDL_CONTROLLER_BUTTON_START, false);
                break;
            case 190:
                // By now the trigger is at 0 and Start is up, so nothing on the pad competes with
                // the key.
                keys.Hold(SDLK_UP, true);
                break;
            case 192:
                afterKey = manager->inputDevice;
                break;
            default:
                break;
        }
    };
    HeadlessRaceResult result;
    std::ostringstream err;
    // The code is kept and checked only after the key and the pad are let go, because a failed
    // ASSERT leaves the test at once.
    const int code = RunWindowedRace(options, result, err);
    keys.Hold(SDLK_UP, false);
    pad.reset();
    ASSERT_EQ(code, kStoppedAtTheLimit) << err.str();
    EXPECT_EQ(afterTrigger, InputManager::InputDevice::XboxController)
        << "the pad's trigger did not take over";
    EXPECT_GT(kmhAtThree, 25) << "3 s on the pad's throttle";
    EXPECT_TRUE(pausedByStart) << "the pad's Start button pauses";
    EXPECT_TRUE(resumedByStart) << "and resumes";
    EXPECT_EQ(afterKey, InputManager::InputDevice::Keyboard) << "a key with the pad idle hands back";
}

// ---- a whole race ----

// Drives like a player with the arrow keys: steers toward the car's look-ahead target, on the throttle
// unless the turn ahead is sharp, and then on the brake.
void DriveTowardTheTarget(Keyboard& keys, const PlayerCar& player) {
    // Without a target the keys stay as they were in the frame before.
    GameObject* target = player.tracker->target.get();
    if (!target) return;
    // In the car's own space x is to the right and z is ahead. A target at x = 1, z = 10 gives
    // atan2(1, 10), about 5.7 degrees, so the right arrow goes down; a negative angle means left.
    const Vector3 local = player.car->transform()->InverseTransformPoint(target->transform()->position());
    const float angle = std::atan2(local.x, local.z) * 57.29578f;
    // Within 3 degrees either way neither arrow is held, which keeps the car from weaving on a
    // straight. The two can never be held together.
    keys.Hold(SDLK_RIGHT, angle > 3);
    keys.Hold(SDLK_LEFT, angle < -3);
    // The speed limit keeps the car from braking to a stop in a bend: at 40 degrees and 20 km/h it
    // stays on the throttle, at 40 degrees and 60 km/h it brakes.
    const bool sharp = std::abs(angle) > 30 && player.kmh() > 25;
    const bool fastEnough = player.kmh() > 90;
    // Above 90 km/h on a gentle line neither pedal is held and the car coasts. The brake needs a
    // sharp turn and the throttle needs none, so they are never down together.
    keys.Hold(SDLK_UP, !sharp && !fastEnough);
    keys.Hold(SDLK_DOWN, sharp);
}

TEST(WindowedPlayerTest, ALapDrivenWithTheArrowKeysEndsTheRaceWithThePlayerFinished) {
    UseHiddenDevices();
    WindowedRaceOptions options = HiddenRace(FixtureOval());
    options.race.opponents = 1;
    // Only a guard against a race that never ends. This test expects exit code 0, which a race
    // stopped at its limit does not give.
    options.race.maxRaceSeconds = 180;
    Keyboard keys;
    PlayerCar player;
    bool completedShown = false, complete = false, aiTookOver = false;
    options.afterFrame = [&](Engine&) {
        if (!player.car && !player.Find()) return;
        RaceManager* race = RaceManager::instance;
        if (!race || !race->raceStarted) return;
        // Steering stops at the finish, and so does the check on the control: the player's control
        // may be switched off after that without failing the test.
        if (!player.stats->finishedRace) {
            aiTookOver = aiTookOver || !player.control->enabled();
            DriveTowardTheTarget(keys, player);
        }
        // The text is looked for in each frame and remembered, since it need not still be there
        // when the race closes.
        if (RaceUI* ui = RaceUI::instance)
            if (Text* t = ui->racingUI.finishedText.get(); t && t->text == "RACE COMPLETED")
                completedShown = true;
        // This one is not remembered: it holds the state of the last frame that got here, so the
        // race has to close while it is Complete.
        complete = race->_raceState == RaceManager::RaceState::Complete;
    };
    HeadlessRaceResult result;
    std::ostringstream err;
    ASSERT_EQ(RunWindowedRace(options, result, err), 0) << err.str();
    for (SDL_Keycode k : {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT}) keys.Hold(k, false);
    EXPECT_FALSE(aiTookOver) << "the computer drove the player's car before the finish";
    EXPECT_TRUE(completedShown) << "\"RACE COMPLETED\" was never shown";
    EXPECT_TRUE(complete) << "the race never reached its results";
    EXPECT_TRUE(result.ended) << "the race ran out of time after " << result.raceSeconds << " s";
    // One player and one opponent.
    ASSERT_EQ(result.racers.size(), 2u);
    // The count makes sure the loop below really checked a player, and only one; without it a list
    // with no player would pass.
    int players = 0;
    for (const HeadlessRacerResult& r : result.racers) {
        if (!r.player) continue;
        ++players;
        EXPECT_TRUE(r.finished) << r.name;
        EXPECT_EQ(r.laps, 1);
        EXPECT_GT(r.totalTime, 0);
    }
    EXPECT_EQ(players, 1);
}

// ---- the phone's controls on a desktop ----

// Where an interface element is on a screen of the given size, in window coordinates (from the top).
bool CentreOnScreen(GameObject* element, int width, int height, int& x, int& yFromTop) {
    // Returns false and leaves x and y alone when there is no element, no rectangle or no canvas
    // above it, so a null button can be passed on.
    auto* rt = element ? element->GetComponent<RectTransform>() : nullptr;
    Canvas* canvas = element ? element->GetComponentInParent<Canvas>() : nullptr;
    if (!rt || !canvas) return false;
    Canvas* root = canvas->rootCanvas();
    // This changes the canvas itself, and it comes before the scale factor is read because the
    // scale depends on the screen size. Pass the real size of the window.
    root->SetScreenSize(width, height);
    const float s = root->effectiveScaleFactor();
    const Rect r = rt->canvasRect();
    x = static_cast<int>((r.x + r.width / 2) * s);
    // The canvas counts y from the bottom and the window from the top. With a height of 180, a
    // scale of 1 and a centre at y = 30 this gives 180 - 1 - 30 = 149.
    yFromTop = height - 1 - static_cast<int>((r.y + r.height / 2) * s);
    return true;
}

UIButton* ShownButton(UIButton::ButtonAction action) {
    // Several buttons may carry the same action, so hidden ones are passed over and the first one
    // on the screen is taken.
    for (UIButton* b : FindObjectsOfType<UIButton>())
        if (b->buttonAction == action && b->gameObject()->activeInHierarchy()) return b;
    return nullptr;
}

TEST(WindowedPlayerTest, TouchModeShowsThePedalsAndAClickOnTheAcceleratorDrives) {
    UseHiddenDevices();
    WindowedRaceOptions options = HiddenRace("Twin Loop");
    options.touch = true;
    options.race.maxRaceSeconds = 11;
    RaceClock clock;
    PlayerCar player;
    Keyboard keys;
    float kmhAtThree = -1;
    bool pressed = false, phoneShown = false, bound = false;
    std::string storedType;
    // Starts as Desktop, the opposite of what is expected, so a callback that never ran cannot
    // pass the check.
    PlayerControl::InputTypes inputType = PlayerControl::InputTypes::Desktop;
    options.afterFrame = [&](Engine& engine) {
        clock.Tick();
        if (!player.car && !player.Find()) return;
        // Only the frame of "GO!" and the one 3 s later have work to do.
        if (clock.sinceGo != 0 && clock.sinceGo != 150) return;
        if (clock.sinceGo == 150) {
            kmhAtThree = player.kmh();
            return;
        }
        phoneShown = TouchPanelShown();
        inputType = player.control->inputType;
        storedType = engine.store().GetString(MobileControlManager::kControlTypeKey);
        UIButton* gas = ShownButton(UIButton::ButtonAction::Accelerate);
        // Compares the objects themselves: a button can look right on the screen while the car
        // reads another one.
        bound = gas && InputManager::instance && InputManager::instance->mobileInput.accelerate.get() == gas;
        int x = 0, y = 0;
        if (gas && CentreOnScreen(gas->gameObject(), kWidth, kHeight, x, y)) {
            // Only the press is sent here. The button stays down until after the race, so the
            // click acts like a finger resting on the pedal.
            PushMouseButton(true, x, y);
            pressed = true;
        }
        // The keyboard does not drive a car on the phone's controls.
        keys.Hold(SDLK_DOWN, true);
    };
    HeadlessRaceResult result;
    std::ostringstream err;
    ASSERT_EQ(RunWindowedRace(options, result, err), kStoppedAtTheLimit) << err.str();
    PushMouseButton(false, 0, 0);
    keys.Hold(SDLK_DOWN, false);
    EXPECT_TRUE(phoneShown) << "the touch layout is hidden";
    EXPECT_EQ(inputType, PlayerControl::InputTypes::Mobile);
    EXPECT_EQ(storedType, "Touch");
    ASSERT_TRUE(pressed) << "no accelerator on the screen";
    EXPECT_TRUE(bound) << "the accelerator on the screen is not the one the car reads";
    // The down arrow is held the whole time as well, so a car that also listened to the keyboard
    // would be braked and miss this speed.
    EXPECT_GT(kmhAtThree, 30) << "3 s on the on-screen accelerator";
}

// ---- the phone's controls in a picture ----

struct ScreenArea {
    // A default area has no pixels, so empty() also covers an element that was not found.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels from the top-left, ends exclusive
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

ScreenArea AreaOnScreen(GameObject* element, int width, int height) {
    auto* rt = element ? element->GetComponent<RectTransform>() : nullptr;
    Canvas* canvas = element ? element->GetComponentInParent<Canvas>() : nullptr;
    if (!rt || !canvas) return {};
    Canvas* root = canvas->rootCanvas();
    // Set before the scale is read, as in CentreOnScreen.
    root->SetScreenSize(width, height);
    const float s = root->effectiveScaleFactor();
    const Rect r = rt->canvasRect();
    ScreenArea a;
    // The start is rounded up and the end down, so only pixels wholly inside the element count and
    // its blended edges stay out. The clamp keeps parts beyond the screen from being read.
    a.x0 = std::clamp(static_cast<int>(std::ceil(r.x * s)), 0, width);
    a.x1 = std::clamp(static_cast<int>(std::floor((r.x + r.width) * s)), 0, width);
    // The upper edge of the element becomes the smaller y. With a height of 180, a scale of 0.5,
    // r.y = 20 and r.height = 101, the top is floor(60.5) = 60, so y0 = 120, and the bottom is 10,
    // so y1 = 170.
    a.y0 = std::clamp(height - static_cast<int>(std::floor((r.y + r.height) * s)), 0, height);
    a.y1 = std::clamp(height - static_cast<int>(std::ceil(r.y * s)), 0, height);
    return a;
}

// The error text is dropped here; the test asks only whether both pictures came back.
std::unique_ptr<Texture2D> LoadShot(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    return Texture2D::FromPng(bytes.data(), bytes.size(), error);
}

// The share of the area's pixels that two pictures show clearly apart.
double ShareApart(const Texture2D& a, const Texture2D& b, ScreenArea area) {
    int apart = 0, all = 0;
    for (int y = area.y0; y < area.y1; ++y)
        for (int x = area.x0; x < area.x1; ++x) {
            const Color32 p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            // The differences in red, green and blue are added up and alpha is left out. 20 in
            // each makes 60 and still counts as the same, 21 in each makes 63 and counts as apart.
            apart += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60 ? 1 : 0;
            ++all;
        }
    // An area without pixels gives 0 instead of dividing by zero.
    return all ? static_cast<double>(apart) / all : 0;
}

// Takes the same moment of the same race with and without the touch controls. The pedals must
// differ between the two pictures, while a patch from x 120 to 200 and y 90 to 157 must match in
// all but 2% of its pixels.
TEST(WindowedPlayerTest, TheTouchPictureShowsThePedalsOverAnUnchangedRace) {
    UseHiddenDevices();
    const auto dir =
        std::filesystem::temp_directory_path() / ("nitrolap_touchshot_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const int w = 320, h = 180;
    ScreenArea gas, brake;
    std::string pictures[2];
    // Apart from the touch setting and the file name both runs get the same options, so any
    // difference in the pictures comes from the controls.
    for (bool touch : {true, false}) {
        ScreenshotOptions o;
        o.race.track = "Twin Loop";
        o.race.laps = 1;
        o.race.opponents = 1;
        o.race.progress = false;
        o.touch = touch;
        o.at = 3;  // after the fade from black
        o.width = w;
        o.height = h;
        o.file = (dir / (touch ? "touch.png" : "desktop.png")).string();
        // Slot 0 holds the touch picture and slot 1 the desktop one, whatever the order of the
        // loop.
        pictures[touch ? 0 : 1] = o.file;
        if (touch)
            o.beforePicture = [&](Engine&) {
                // The areas can be measured only while the race is up, so this is done just before
                // the picture is taken. They are kept outside the loop because the comparison
                // needs both pictures.
                UIButton* g = ShownButton(UIButton::ButtonAction::Accelerate);
                UIButton* b = ShownButton(UIButton::ButtonAction::Brake);
                // A button that is not shown leaves an empty area, which the check after both
                // pictures reports by name.
                gas = AreaOnScreen(g ? g->gameObject() : nullptr, w, h);
                brake = AreaOnScreen(b ? b->gameObject() : nullptr, w, h);
            };
        std::ostringstream out, err;
        ASSERT_EQ(TakeRaceScreenshot(o, out, err), 0) << err.str();
    }
    const auto touch = LoadShot(pictures[0]), desktop = LoadShot(pictures[1]);
    ASSERT_TRUE(touch && desktop);
    for (const auto& [area, what] : {std::pair{gas, "accelerator"}, std::pair{brake, "brake"}}) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(area.empty()) << "no " << what << " pedal shown on the screen";
        // A pedal need not fill its rectangle, so 60% of the pixels is enough to show that it was
        // drawn.
        EXPECT_GT(ShareApart(*touch, *desktop, area), 0.6) << "the " << what << " pedal is not drawn";
    }
    // The race behind the pedals is the same race: the middle of the picture, the player's car, matches.
    EXPECT_LT(ShareApart(*touch, *desktop, {w * 3 / 8, h / 2, w * 5 / 8, h * 7 / 8}), 0.02);
    // Both pictures were decoded into memory above, so the folder is no longer needed.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace windowed_player_test
}  // namespace nl
