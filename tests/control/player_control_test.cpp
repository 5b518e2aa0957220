// The player control: what each kind of input writes into the car (braking beats throttle, automatic
// throttle, nitro, handbrake, touch and tilt steering), pause and respawn requests, and what happens
// without an input manager.
#include "control/player_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "control/input_manager.h"
#include "effects/ui_button.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input_test_support.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/storage/key_value_store.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "vehicle/car_controller.h"

namespace nl {
namespace {

using Device = InputManager::InputDevice;
using Types = PlayerControl::InputTypes;

// A racing race manager, an input manager that stays on the device it is given, and the player's racer
// with a car whose inputs the test reads (the car itself, its statistics and the race manager are
// switched off: only the player control acts).
class PlayerControlTest : public inputtest::InputTest {
  public:
    // Leaves the scene built but not yet run: the first Frame() after it starts the control, so a
    // test can still bind buttons, change settings on the control or write the store's values in
    // between. Tests that loop over cases call ResetEngine() first and then Build again.
    void Build(Types type, Device device, bool withInputManager = true) {
        race = Off(GameObject::Create("RaceManager")->AddComponent<RaceManager>());
        // The manager is disabled and won't bring itself to a running race, so both the flag and
        // the state are set by hand.
        race->raceStarted = true;
        race->_raceState = RaceManager::RaceState::Racing;
        if (withInputManager) {
            manager = GameObject::Create("InputManager")->AddComponent<InputManager>();
            // With detection on, a scripted key could move the manager off the pad halfway through
            // a case, and the cases that tap a key while the pad is selected would test something
            // else.
            manager->autoDetectInputDevice = false;
            manager->inputDevice = device;
        }
        node = GameObject::Create("Node")->transform();
        // x = 50 is the mark of a respawn: CountRespawns looks for exactly this value, so the two
        // must change together.
        node->SetPosition({50, 0, 0});
        racer = GameObject::Create("Player");
        racer->tag = "Player";
        car = Off(racer->AddComponent<Car_Controller>());
        stats = Off(racer->AddComponent<Statistics>());
        stats->lastPassedNode = node;
        control = racer->AddComponent<PlayerControl>();
        // Set before any frame runs, so the control already knows its input type when it starts.
        control->inputType = type;
        input();
    }

    // On-screen buttons bound the way the mobile control manager binds them.
    UIButton* MakeButton(UIButton::ButtonAction action, Ref<UIButton> InputManager::MobileInput::*slot) {
        // `slot` is a pointer to member that selects the field of mobileInput to fill. A null
        // slot, or a scene without an input manager, still gives a working button, but one the
        // input manager doesn't know about; the "left arrow not bound" case depends on that.
        auto* button = GameObject::Create("Button")->AddComponent<UIButton>();
        button->buttonAction = action;
        if (manager && slot) manager->mobileInput.*slot = button;
        return button;
    }

    template <class T>
    static T* Off(T* component) {
        // Returns the component so that creating, switching off and storing it fit in one
        // expression.
        component->SetEnabled(false);
        return component;
    }

    // Frames in which the racer was put back on the node: before each frame it is moved away.
    int CountRespawns(int frames) {
        // Counts frames, not requests: the racer is put at x = 0 before each frame, so a respawn
        // in an earlier frame can't be counted twice. The exact comparison works because 50 is a
        // value a float holds exactly and the disabled car doesn't drive the racer away.
        int respawns = 0;
        for (int i = 0; i < frames; ++i) {
            racer->transform()->SetPosition({0, 0, 0});
            Frame();
            if (racer->transform()->position().x == 50) ++respawns;
        }
        return respawns;
    }

    // Plain pointers into the current scene, which Build fills again after each ResetEngine(). The
    // exception is `manager`: when Build is told to leave out the input manager it isn't touched,
    // and stays null in a new fixture.
    RaceManager* race = nullptr;
    InputManager* manager = nullptr;
    Transform* node = nullptr;
    GameObject* racer = nullptr;
    Car_Controller* car = nullptr;
    Statistics* stats = nullptr;
    PlayerControl* control = nullptr;
};

// Each case runs in a fresh engine: store the setting, build, bind the pedals, let the control
// start, press, wait a second, then read both pedals from the car. Checking motor and brake
// together shows that braking takes the throttle to 0 and doesn't merely add brake.
TEST_F(PlayerControlTest, BrakingAlwaysBeatsThrottleWhateverTheInput) {
    using Script = std::function<void(PlayerControlTest&, int frame)>;
    // `press` receives the index of the next frame because keys and pad axes are scheduled in the
    // script by frame. The on-screen cases ignore it and press the button at once. The device
    // column doesn't choose the input for Mobile and Automatic here: those cases are set to
    // Keyboard but expect the on-screen pedals to drive.
    struct Case {
        const char* what;
        Types type;
        Device device;
        bool autoAcceleration;
        Script press;
        float motor, brake;
    } cases[] = {
        {"keyboard throttle", Types::Desktop, Device::Keyboard, false,
         [](PlayerControlTest& t, int f) { t.script().PressKey(KeyCode::UpArrow, f); }, 1, 0},
        {"keyboard brake", Types::Desktop, Device::Keyboard, false,
         [](PlayerControlTest& t, int f) { t.script().PressKey(KeyCode::S, f); }, 0, 1},
        {"keyboard automatic throttle", Types::Desktop, Device::Keyboard, true,
         [](PlayerControlTest&, int) {}, 1, 0},
        {"keyboard automatic throttle and brake", Types::Desktop, Device::Keyboard, true,
         [](PlayerControlTest& t, int f) { t.script().PressKey(KeyCode::DownArrow, f); }, 0, 1},
        {"pad throttle", Types::Desktop, Device::XboxController, false,
         [](PlayerControlTest& t, int f) { t.script().SetPadAxis(PadAxis::TriggerRight, 1, f); }, 1, 0},
        {"pad throttle and brake", Types::Desktop, Device::XboxController, false,
         [](PlayerControlTest& t, int f) {
             t.script().SetPadAxis(PadAxis::TriggerRight, 1, f);
             t.script().SetPadAxis(PadAxis::TriggerLeft, 1, f);
         },
         0, 1},
        {"pad throttle and half brake", Types::Desktop, Device::XboxController, false,
         [](PlayerControlTest& t, int f) {
             // Half a brake still cuts the whole throttle: motor is expected to be 0, not 0.5. The
             // trigger's 0.525 is expected at the car as 0.5, so the raw axis value isn't what the
             // car gets.
             t.script().SetPadAxis(PadAxis::TriggerRight, 1, f);
             t.script().SetPadAxis(PadAxis::TriggerLeft, 0.525f, f);
         },
         0, 0.5f},
        {"pad automatic throttle", Types::Desktop, Device::XboxController, true,
         [](PlayerControlTest&, int) {}, 1, 0},
        {"pad automatic throttle and brake", Types::Desktop, Device::XboxController, true,
         [](PlayerControlTest& t, int f) { t.script().SetPadAxis(PadAxis::TriggerLeft, 1, f); }, 0, 1},
        {"on-screen pedal", Types::Mobile, Device::Keyboard, false,
         [](PlayerControlTest& t, int) { t.manager->mobileInput.accelerate->OnPointerDown(); }, 1, 0},
        {"on-screen pedals together", Types::Automatic, Device::Keyboard, false,
         [](PlayerControlTest& t, int) {
             t.manager->mobileInput.accelerate->OnPointerDown();
             t.manager->mobileInput.brake->OnPointerDown();
         },
         0, 1},
        {"on-screen automatic throttle", Types::Automatic, Device::Keyboard, true,
         [](PlayerControlTest&, int) {}, 1, 0},
        {"on-screen automatic throttle and brake", Types::Mobile, Device::Keyboard, true,
         [](PlayerControlTest& t, int) { t.manager->mobileInput.brake->OnPointerDown(); }, 0, 1},
    };
    for (const auto& c : cases) {
        // Keeps the cases independent, stored settings included: "pad throttle" follows a case
        // that stored "True" and yet expects automatic throttle to be off.
        ResetEngine();
        // Written before the control starts, as the flag is checked right after the first frame.
        if (c.autoAcceleration) Store::SetString("AutoAcceleration", "True");
        Build(c.type, c.device);
        // Both pedals are bound in the desktop cases too, so one setup serves the whole table; the
        // on-screen lambdas reach the pedals through these slots.
        MakeButton(UIButton::ButtonAction::Accelerate, &InputManager::MobileInput::accelerate);
        MakeButton(UIButton::ButtonAction::Brake, &InputManager::MobileInput::brake);
        Frame();  // the control starts
        EXPECT_EQ(control->autoAcceleration, c.autoAcceleration) << c.what;
        c.press(*this, nextFrame());
        Simulate(1.0f);  // keys and on-screen pedals reach full travel
        EXPECT_NEAR(car->motorInput, c.motor, 1e-5f) << c.what;
        EXPECT_NEAR(car->brakeInput, c.brake, 1e-5f) << c.what;
    }
}

// The comparison is exact, down to the capital letter: "true" leaves it off. No key is pressed, so
// any throttle at the car could only come from the automatic one.
TEST_F(PlayerControlTest, OnlyTheStoredTrueSwitchesAutomaticThrottleOn) {
    for (const char* stored : {"true", "1", "Yes", ""}) {
        ResetEngine();
        Store::SetString("AutoAcceleration", stored);
        Build(Types::Desktop, Device::Keyboard);
        Frame();
        EXPECT_FALSE(control->autoAcceleration) << '"' << stored << '"';
        EXPECT_EQ(car->motorInput, 0.0f) << '"' << stored << '"';
    }
}

// Both outputs are checked in each case, so a nitro press that also pulled the handbrake, or the
// reverse, would fail.
TEST_F(PlayerControlTest, NitroAndHandbrakeFromEachInput) {
    struct Case {
        const char* what;
        Types type;
        Device device;
        std::function<void(PlayerControlTest&, int)> press;
        bool nitro;
        float handbrake;
    } cases[] = {
        {"nitro key", Types::Desktop, Device::Keyboard,
         [](PlayerControlTest& t, int f) { t.script().PressKey(KeyCode::LeftShift, f); }, true, 0},
        {"handbrake key", Types::Desktop, Device::Keyboard,
         [](PlayerControlTest& t, int f) { t.script().PressKey(KeyCode::Space, f); }, false, 1},
        {"nitro button", Types::Desktop, Device::XboxController,
         [](PlayerControlTest& t, int f) { t.script().PressPadButton(PadButton::A, f); }, true, 0},
        {"handbrake button", Types::Desktop, Device::XboxController,
         [](PlayerControlTest& t, int f) { t.script().PressPadButton(PadButton::B, f); }, false, 1},
        {"on-screen nitro", Types::Mobile, Device::Keyboard,
         [](PlayerControlTest& t, int) { t.manager->mobileInput.nitro->OnPointerDown(); }, true, 0},
        {"on-screen handbrake held 0.4 s", Types::Mobile, Device::Keyboard,
         [](PlayerControlTest& t, int) { t.manager->mobileInput.handBrake->OnPointerDown(); }, false, 0.6f},
    };
    for (const auto& c : cases) {
        ResetEngine();
        Build(c.type, c.device);
        MakeButton(UIButton::ButtonAction::Accelerate, &InputManager::MobileInput::accelerate);
        MakeButton(UIButton::ButtonAction::Brake, &InputManager::MobileInput::brake);
        MakeButton(UIButton::ButtonAction::Nitro, &InputManager::MobileInput::nitro);
        MakeButton(UIButton::ButtonAction::Handbrake, &InputManager::MobileInput::handBrake);
        Frame();
        c.press(*this, nextFrame());
        // Long enough to show the difference between inputs: the handbrake key and pad button are
        // already at 1, while the on-screen handbrake has climbed at 1.5 per second to 0.4 * 1.5 =
        // 0.6. After a full second both would read 1.
        Simulate(0.4f);
        EXPECT_EQ(car->usingNitro, c.nitro) << c.what;
        EXPECT_NEAR(car->handbrakeInput, c.handbrake, 1e-5f) << c.what;
    }
}

// Expected values after 0.4 s: one arrow has travelled 0.6, so right alone gives 0.6 - 0, left
// alone 0 - 0.6 and both 0.6 - 0.6 = 0. Tilt passes on the x component as it is, so -1.3 stays
// -1.3 and isn't cut to -1; y and z play no part.
TEST_F(PlayerControlTest, TouchSteeringIsRightMinusLeftAndTiltSteeringIsTheTiltUnclamped) {
    struct Case {
        const char* what;
        PlayerControl::MobileSteerType steerType;
        // With the left arrow unbound the right one steers nothing either, even when pressed:
        // touch steering needs both arrows bound.
        bool bindLeft;
        bool pressRight, pressLeft;
        Vector3 tilt;
        float steer;
    } cases[] = {
        {"right arrow held 0.4 s", PlayerControl::MobileSteerType::TouchSteer, true, true, false, {}, 0.6f},
        {"left arrow held 0.4 s", PlayerControl::MobileSteerType::TouchSteer, true, false, true, {}, -0.6f},
        {"both arrows", PlayerControl::MobileSteerType::TouchSteer, true, true, true, {}, 0},
        {"left arrow not bound", PlayerControl::MobileSteerType::TouchSteer, false, true, false, {}, 0},
        {"touch ignores the tilt",
         PlayerControl::MobileSteerType::TouchSteer,
         true,
         false,
         false,
         {0.5f, 0, 0},
         0},
        {"tilted right",
         PlayerControl::MobileSteerType::TiltToSteer,
         true,
         false,
         false,
         {0.5f, -0.8f, 0},
         0.5f},
        {"tilted left past a quarter turn",
         PlayerControl::MobileSteerType::TiltToSteer,
         true,
         false,
         false,
         {-1.3f, 0, 0.2f},
         -1.3f},
        {"tilt ignores the arrows", PlayerControl::MobileSteerType::TiltToSteer, true, true, false, {}, 0},
    };
    for (const auto& c : cases) {
        ResetEngine();
        Build(Types::Mobile, Device::Keyboard);
        MakeButton(UIButton::ButtonAction::Accelerate, &InputManager::MobileInput::accelerate);
        MakeButton(UIButton::ButtonAction::Brake, &InputManager::MobileInput::brake);
        UIButton* right =
            MakeButton(UIButton::ButtonAction::SteerRight, &InputManager::MobileInput::steerRight);
        // The button is created either way; only its binding to the input manager depends on the
        // case.
        UIButton* left = MakeButton(UIButton::ButtonAction::SteerLeft,
                                    c.bindLeft ? &InputManager::MobileInput::steerLeft : nullptr);
        control->mobileSteerType = c.steerType;
        Frame();
        script().SetAcceleration(c.tilt, nextFrame());
        // Pressed through the local pointers, which are valid whether or not the button was bound.
        if (c.pressRight) right->OnPointerDown();
        if (c.pressLeft) left->OnPointerDown();
        Simulate(0.4f);
        EXPECT_NEAR(car->steerInput, c.steer, 1e-5f) << c.what;
    }
}

// The key counts on the frame it goes down, the pad button on each frame it is down. Held from
// `first` to `first + 4`, the key gives 1 respawn and the button 5.
TEST_F(PlayerControlTest, TheRespawnKeyAsksOncePerPressAndThePadButtonEveryFrameItIsHeld) {
    struct Case {
        const char* what;
        Types type;
        Device device;
        // `first` and `last` are both frames in which the control is held, so a release is
        // scheduled at `last + 1`.
        std::function<void(PlayerControlTest&, int first, int last)> hold;
        int respawns;
    } cases[] = {
        {"key held 5 frames", Types::Desktop, Device::Keyboard,
         [](PlayerControlTest& t, int first, int last) {
             t.script().PressKey(KeyCode::Return, first);
             t.script().ReleaseKey(KeyCode::Return, last + 1);
         },
         1},
        {"key pressed twice", Types::Desktop, Device::Keyboard,
         [](PlayerControlTest& t, int first, int) {
             t.script().TapKey(KeyCode::Return, first);
             // Two frames lie between the taps, so the second is a new press, and it still falls
             // within the 8 frames counted.
             t.script().TapKey(KeyCode::Return, first + 3);
         },
         2},
        {"pad button held 5 frames", Types::Desktop, Device::XboxController,
         [](PlayerControlTest& t, int first, int last) {
             t.script().PressPadButton(PadButton::Y, first);
             t.script().ReleasePadButton(PadButton::Y, last + 1);
         },
         5},
        {"the key means nothing to the pad", Types::Desktop, Device::XboxController,
         [](PlayerControlTest& t, int first, int) { t.script().TapKey(KeyCode::Return, first); }, 0},
        {"on-screen controls read no respawn key", Types::Mobile, Device::Keyboard,
         [](PlayerControlTest& t, int first, int) { t.script().TapKey(KeyCode::Return, first); }, 0},
    };
    for (const auto& c : cases) {
        ResetEngine();
        Build(c.type, c.device);
        Frame();
        // Taken before anything is scheduled, so that `first` is the very frame with which
        // CountRespawns begins.
        const int first = nextFrame();
        c.hold(*this, first, first + 4);
        // Eight frames cover the five held ones and three after them, in which a respawn that went
        // on past the release would show up.
        EXPECT_EQ(CountRespawns(8), c.respawns) << c.what;
    }
}

// Each condition is removed on its own: first the node with the race manager present, then the
// race manager with the node restored. The racer stands at x = 1, which is neither the node's 50
// nor the origin, so any move is visible.
TEST_F(PlayerControlTest, RespawnNeedsARaceManagerAndANodeToGoBackTo) {
    Build(Types::Desktop, Device::Keyboard);
    Frame();
    stats->lastPassedNode = nullptr;
    racer->transform()->SetPosition({1, 0, 0});
    control->Respawn();
    EXPECT_EQ(racer->transform()->position(), Vector3(1, 0, 0));
    stats->lastPassedNode = node;
    Destroy(race->gameObject());
    // Lets the destruction go through before Respawn is called.
    Frame();
    control->Respawn();
    EXPECT_EQ(racer->transform()->position(), Vector3(1, 0, 0));
}

// The same key or button toggles: the first tap must give Paused and a time scale of 0, the second
// Racing and a time scale of 1.
TEST_F(PlayerControlTest, ThePauseKeyOrButtonPausesAndResumesTheRace) {
    struct Case {
        const char* what;
        Device device;
        std::function<void(PlayerControlTest&, int)> tap;
    } cases[] = {
        {"Escape", Device::Keyboard,
         [](PlayerControlTest& t, int f) { t.script().TapKey(KeyCode::Escape, f); }},
        {"Start", Device::XboxController,
         [](PlayerControlTest& t, int f) {
             t.script().PressPadButton(PadButton::Start, f);
             t.script().ReleasePadButton(PadButton::Start, f + 1);
         }},
    };
    for (const auto& c : cases) {
        ResetEngine();
        Build(Types::Desktop, c.device);
        Frame();
        c.tap(*this, nextFrame());
        Simulate(0.2f);  // held for a frame; one press pauses once
        EXPECT_EQ(race->_raceState, RaceManager::RaceState::Paused) << c.what;
        EXPECT_EQ(Time::timeScale(), 0.0f) << c.what;
        // This tap comes while the time scale is 0, so the control has to go on reading input when
        // game time stands still; otherwise a paused race could never be resumed from the key.
        c.tap(*this, nextFrame());
        Simulate(0.2f);
        EXPECT_EQ(race->_raceState, RaceManager::RaceState::Racing) << c.what;
        EXPECT_EQ(Time::timeScale(), 1.0f) << c.what;
    }
    // Without a race there is nothing to pause, and nothing breaks.
    Destroy(race->gameObject());
    Frame();
    cases[0].tap(*this, nextFrame());
    Simulate(0.1f);
    // Destroying the manager must also clear the static instance, which other code uses to find
    // the race.
    EXPECT_EQ(RaceManager::instance, nullptr);
}

TEST_F(PlayerControlTest, WithoutAnInputManagerTheControlReportsItAndStaysOff) {
    Build(Types::Desktop, Device::Keyboard, /*withInputManager=*/false);
    // A value no input would produce here: if it is still 0.3 at the end, the control neither
    // drove the car nor reset it to 0.
    car->motorInput = 0.3f;
    // Created before the first frame, because the control reports the missing manager when it
    // starts.
    LogCapture log;
    Frame();
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "No Input Manager Found! Please Create an Input Manager by going to "
                             "Window/Vornkit/RaceComponents"));
    EXPECT_FALSE(control->enabled());
    // The key would bring throttle from a working control, so the unchanged 0.3 proves that it is
    // off and not just idle.
    script().PressKey(KeyCode::UpArrow, nextFrame());
    Simulate(0.5f);
    EXPECT_EQ(car->motorInput, 0.3f);
    // One error after half a second of frames: the report isn't repeated each frame.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

// The throttle key stays down for the whole test, so a control that still worked would overwrite
// the 0.25 planted in motorInput.
TEST_F(PlayerControlTest, ASwitchedOffControlOrAMissingManagerWritesNothing) {
    Build(Types::Desktop, Device::Keyboard);
    Frame();
    script().PressKey(KeyCode::UpArrow, nextFrame());
    Simulate(0.5f);
    // Proves first that the key does drive the car; without this the later checks could pass with
    // a control that never worked.
    ASSERT_EQ(car->motorInput, 1.0f);
    control->SetEnabled(false);
    car->motorInput = 0.25f;
    Simulate(0.1f);
    EXPECT_EQ(car->motorInput, 0.25f);
    // Switched back on so that the missing input manager is now the only thing that can stop it.
    control->SetEnabled(true);
    Destroy(manager->gameObject());
    Frame();
    // Planted again after the frame in which the manager goes away, since the control is enabled
    // and may still have written during that frame.
    car->motorInput = 0.25f;
    Simulate(0.1f);
    EXPECT_EQ(car->motorInput, 0.25f);
}

// No MakeButton call here, so the slots for the pedals are empty. Unlike a missing input manager,
// this doesn't leave old values in place: both pedals read 0.
TEST_F(PlayerControlTest, UnboundOnScreenPedalsReadAsReleasedWithOneWarning) {
    Build(Types::Automatic, Device::Keyboard);
    // Has to exist before the first frame, which runs inside Simulate, to catch the warning.
    LogCapture log;
    Simulate(0.5f);
    EXPECT_EQ(car->motorInput, 0.0f);
    EXPECT_EQ(car->brakeInput, 0.0f);
    // Half a second is many frames, so exactly one warning means it is given once and not on each
    // read of the pedals.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "accelerate or brake button is not bound"));
}

}  // namespace
}  // namespace nl
