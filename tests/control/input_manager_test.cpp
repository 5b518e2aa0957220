// The input manager: switching between keyboard and game pad by itself, with its messages, and its
// bindings as the scenes set them.
#include "control/input_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.h"
#include "platform/input/input_test_support.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"

namespace nl {
namespace {

using Device = InputManager::InputDevice;

// Scripts pad, key and mouse events, runs frames, and checks which device the input manager
// settles on, what it logs and which bindings it took from a scene. The switching tests build the
// manager with MakeManager; the scene tests load it from JSON and find it through
// InputManager::instance. An event is stamped with the number from nextFrame(), so it has to be
// scripted before the Frame() or Simulate() call meant to see it.
class InputManagerTest : public inputtest::InputTest {
  protected:
    InputManager* MakeManager() {
        auto* manager = GameObject::Create("InputManager")->AddComponent<InputManager>();
        input();  // the service polls from the first frame on
        return manager;
    }
};

TEST_F(InputManagerTest, SwitchesToThePadWhenItIsTouchedAndBackWhenAKeyIsPressed) {
    enum Stimulus {
        Stick,
        StickInDeadZone,
        Trigger,
        PadButton1,
        SecondPadButton,
        Key,
        MouseButton,
        KeyWhileStickHeld
    };
    struct Case {
        const char* what;
        bool autoDetect;
        Device from;
        Stimulus stimulus;
        Device to;
        const char* message;  // nullptr: none
    } cases[] = {
        {"stick", true, Device::Keyboard, Stick, Device::XboxController, "Switched to Controller input"},
        {"trigger", true, Device::Keyboard, Trigger, Device::XboxController, "Switched to Controller input"},
        {"pad button", true, Device::Keyboard, PadButton1, Device::XboxController,
         "Switched to Controller input"},
        {"stick resting in its dead zone", true, Device::Keyboard, StickInDeadZone, Device::Keyboard,
         nullptr},
        {"a button of the second pad", true, Device::Keyboard, SecondPadButton, Device::Keyboard, nullptr},
        {"key", true, Device::XboxController, Key, Device::Keyboard, "Switched to Keyboard input"},
        {"mouse button", true, Device::XboxController, MouseButton, Device::Keyboard,
         "Switched to Keyboard input"},
        {"key while the stick is held", true, Device::XboxController, KeyWhileStickHeld,
         Device::XboxController, nullptr},
        {"key on the keyboard already", true, Device::Keyboard, Key, Device::Keyboard, nullptr},
        {"stick with detection off", false, Device::Keyboard, Stick, Device::Keyboard, nullptr},
        {"key with detection off", false, Device::XboxController, Key, Device::XboxController, nullptr},
    };
    InputManager* manager = MakeManager();
    for (const auto& c : cases) {
        // One manager serves all the rows, so both fields are set afresh: the first row leaves it
        // on XboxController and the second has to begin from Keyboard.
        manager->autoDetectInputDevice = c.autoDetect;
        manager->inputDevice = c.from;
        const int f = nextFrame();
        switch (c.stimulus) {
            case Stick:
                // A negative value, so the row passes only if the size of the deflection counts
                // and not just a push in the positive direction.
                script().SetPadAxis(PadAxis::LeftX, -0.7f, f);
                break;
            case StickInDeadZone:
                script().SetPadAxis(PadAxis::LeftX, 0.1f, f);
                break;
            case Trigger:
                script().SetPadAxis(PadAxis::TriggerRight, 0.5f, f);
                break;
            case PadButton1:
                script().PressPadButton(PadButton::DPadUp, f);
                break;
            case SecondPadButton:
                script().PressPadButton(PadButton::A, f, 2);
                break;
            case Key:
                script().TapKey(KeyCode::W, f);
                break;
            case MouseButton:
                script().TapKey(KeyCode::Mouse1, f);
                break;
            case KeyWhileStickHeld:
                // Stick and key arrive in the same frame and the stick has to win, or a player
                // holding it would be thrown back to the keyboard by a stray key.
                script().SetPadAxis(PadAxis::RightY, 1, f);
                script().TapKey(KeyCode::W, f);
                break;
        }
        LogCapture log;
        Frame();
        EXPECT_EQ(manager->inputDevice, c.to) << c.what;
        if (c.message) {
            // A fatal check, because entries()[0] below must not be read from an empty log.
            ASSERT_EQ(log.size(), 1u) << c.what;
            EXPECT_EQ(log.entries()[0].level, LogLevel::Info) << c.what;
            EXPECT_EQ(log.entries()[0].text, c.message) << c.what;
        } else {
            EXPECT_EQ(log.size(), 0u) << c.what;
        }
        // Everything back at rest; the device stays where it went.
        const int g = nextFrame();
        // Unplugging both pads drops whatever the row left held. Otherwise the trigger at 0.5 from
        // the second row would still be down in the dead zone row and switch it to the controller.
        script().SetPadConnected(false, g, 1);
        script().SetPadConnected(false, g, 2);
        // The second frame runs with the pads already gone, so a switch that came a frame late
        // would still show below.
        Frame();
        Frame();
        EXPECT_EQ(manager->inputDevice, c.to) << c.what << " (after letting go)";
    }
}

TEST_F(InputManagerTest, AHeldPadKeepsTheControllerAndTheSwitchIsReportedOnce) {
    InputManager* manager = MakeManager();
    LogCapture log;
    script().SetPadAxis(PadAxis::LeftY, 0.9f, nextFrame());
    Simulate(0.5f);
    EXPECT_EQ(manager->inputDevice, Device::XboxController);
    // The stick stays held through the whole half second, so a manager that logged on every frame
    // with pad input, not only on the change, would leave many entries.
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(InputManagerTest, TheSceneSetsTheBindingsByNameAndTheManagerCanOutliveItsScene) {
    // Device and key names have to come out as enum values, while the axis and button names stay
    // strings. Each nested object sets only some of its fields, so that pauseKey and
    // handbrakeButton can be checked against their defaults below.
    const char* scene =
        R"({"objects": [{"name": "InputManager", "components": [{"type": "InputManager", "fields": {
        "dontDestroyOnLoad": true, "inputDevice": "XboxController",
        "keyboardInput": {"nitroKey": "RightShift", "respawnKey": "R", "verticalAxis": "Throttle"},
        "xboxControllerInput": {"nitroButton": "X"}}}]}]})";
    std::string error;
    ASSERT_TRUE(engine().sceneManager().LoadSceneFromJson(Json::parse(scene), "Track", &error)) << error;
    InputManager* manager = InputManager::instance;
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->inputDevice, Device::XboxController);
    EXPECT_EQ(manager->keyboardInput.nitroKey, KeyCode::RightShift);
    EXPECT_EQ(manager->keyboardInput.respawnKey, KeyCode::R);
    EXPECT_EQ(manager->keyboardInput.verticalAxis, "Throttle");
    EXPECT_EQ(manager->keyboardInput.pauseKey, KeyCode::Escape);  // not set: the default
    EXPECT_EQ(manager->xboxControllerInput.nitroButton, "X");
    EXPECT_EQ(manager->xboxControllerInput.handbrakeButton, "B");

    ASSERT_TRUE(engine().sceneManager().LoadSceneFromJson(Json::parse(R"({"objects": []})"), "Menu", &error))
        << error;
    // Run before looking, so that an object removed by the scene change would really be gone by
    // now and the check below could fail.
    Frame();
    EXPECT_EQ(InputManager::instance, manager);
    EXPECT_EQ(manager->inputDevice, Device::XboxController);

    Destroy(manager->gameObject());
    Frame();
    EXPECT_EQ(InputManager::instance, nullptr);
}

TEST_F(InputManagerTest, WithoutDontDestroyOnLoadTheManagerGoesWithItsScene) {
    std::string error;
    // No fields are given, so the result rests on dontDestroyOnLoad being off by default.
    ASSERT_TRUE(engine().sceneManager().LoadSceneFromJson(
        Json::parse(R"({"objects": [{"name": "IM", "components": [{"type": "InputManager"}]}]})"), "Track",
        &error))
        << error;
    ASSERT_NE(InputManager::instance, nullptr);
    ASSERT_TRUE(engine().sceneManager().LoadSceneFromJson(Json::parse(R"({"objects": []})"), "Menu", &error))
        << error;
    Frame();
    EXPECT_EQ(InputManager::instance, nullptr);
}

}  // namespace
}  // namespace nl
