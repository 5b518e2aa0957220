// Rebinding the driving controls: a binding drives the running game at once, taking a key another
// action holds swaps the two, a bad stored value is ignored with one warning, bindings hold in the next
// race, and resetting gives every key its old use back.
#include "control/input_bindings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "control/input_manager.h"
#include "platform/core/log.h"
#include "platform/input/input_test_support.h"
#include "platform/scene/game_object.h"
#include "platform/storage/key_value_store.h"

namespace nl {
namespace {

using Bound = InputBindings::Action;

// The helpers work on the current engine: one test runs two races of its own.
class InputBindingsTest : public inputtest::InputTest {
  protected:
    // Creating the component also reads the stored bindings and applies them, so a test that wants
    // a stored value in force writes it before calling this. Device detection is switched off on
    // the new manager.
    static InputManager* MakeManager() {
        auto* manager = GameObject::Create("InputManager")->AddComponent<InputManager>();
        manager->autoDetectInputDevice = false;
        return manager;
    }
    // The raw value of a named axis with `key` held for one frame.
    static float AxisWith(KeyCode key, const char* axis) {
        Engine& engine = Engine::Current();
        // The tap has to be scheduled before the frame runs, and for the frame about to come:
        // frameCount + 1 is the one the next RunFrame plays.
        Input::Scripted()->TapKey(key, engine.time().frameCount + 1);
        engine.RunFrame(0.02f);
        // Read between the two frames, while the key is still down. The raw value is not smoothed,
        // so callers can compare it exactly with -1, 0 or 1.
        const float v = Input::GetAxisRaw(axis);
        // A second frame lets the key come up again, so the next call in the same test starts with
        // nothing held.
        engine.RunFrame(0.02f);
        return v;
    }
};

TEST_F(InputBindingsTest, TheDefaultsAreTheShippedKeysAndTheInputManagersOwn) {
    // Applying the defaults must change nothing a fresh race has.
    InputManager* manager = MakeManager();
    // Copies, not references: ApplyTo writes into these same fields, and a reference would only
    // compare them with themselves.
    const InputManager::KeyboardInput keys = manager->keyboardInput;
    const InputManager::XboxControllerInput pad = manager->xboxControllerInput;
    InputBindings::Load().ApplyTo(manager, input());
    EXPECT_EQ(manager->keyboardInput.nitroKey, keys.nitroKey);
    EXPECT_EQ(manager->keyboardInput.respawnKey, keys.respawnKey);
    EXPECT_EQ(manager->keyboardInput.pauseKey, keys.pauseKey);
    EXPECT_EQ(manager->keyboardInput.switchCamera, keys.switchCamera);
    EXPECT_EQ(manager->keyboardInput.cameraLookLEFT, keys.cameraLookLEFT);
    EXPECT_EQ(manager->keyboardInput.cameraLookRIGHT, keys.cameraLookRIGHT);
    EXPECT_EQ(manager->keyboardInput.cameraLookBACK, keys.cameraLookBACK);
    EXPECT_EQ(manager->xboxControllerInput.handbrakeButton, pad.handbrakeButton);
    EXPECT_EQ(manager->xboxControllerInput.nitroButton, pad.nitroButton);
    EXPECT_EQ(manager->xboxControllerInput.respawnButton, pad.respawnButton);
    EXPECT_EQ(manager->xboxControllerInput.pauseButton, pad.pauseButton);
    EXPECT_EQ(manager->xboxControllerInput.switchCamera, pad.switchCamera);
    EXPECT_EQ(manager->xboxControllerInput.cameraLookLEFT, pad.cameraLookLEFT);
    EXPECT_EQ(manager->xboxControllerInput.cameraLookRIGHT, pad.cameraLookRIGHT);
    EXPECT_EQ(manager->xboxControllerInput.cameraLookBACK, pad.cameraLookBACK);
    const InputSettings& now = input().settings();
    const InputSettings& file = input().loadedSettings();
    // This has to stop the test on failure, because the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(now.axes().size(), file.axes().size());  // no button had to be made
    for (size_t i = 0; i < now.axes().size(); ++i) {
        EXPECT_EQ(now.axes()[i].positive, file.axes()[i].positive) << now.axes()[i].name;
        EXPECT_EQ(now.axes()[i].negative, file.axes()[i].negative) << now.axes()[i].name;
        EXPECT_EQ(now.axes()[i].altPositive, file.axes()[i].altPositive) << now.axes()[i].name;
        EXPECT_EQ(now.axes()[i].altNegative, file.axes()[i].altNegative) << now.axes()[i].name;
    }
}

TEST_F(InputBindingsTest, TakingAKeyAnotherActionHoldsSwapsTheTwoAndDrivesAtOnce) {
    InputManager* manager = MakeManager();
    InputBindings bindings = InputBindings::Load();

    // Nitro onto the throttle's key: throttle moves to Left Shift.
    ASSERT_TRUE(bindings.BindKey(Bound::Nitro, KeyCode::UpArrow));
    // No ApplyTo follows BindKey here: the call itself changes this object, the running manager,
    // the live axes and the store, and the checks below take each of the four in turn.
    EXPECT_EQ(bindings.key(Bound::Nitro), KeyCode::UpArrow);
    EXPECT_EQ(bindings.key(Bound::Throttle), KeyCode::LeftShift);
    EXPECT_EQ(manager->keyboardInput.nitroKey, KeyCode::UpArrow);
    EXPECT_EQ(AxisWith(KeyCode::LeftShift, "Vertical"), 1);
    // The old key must also go quiet. If UpArrow still moved the axis, one press would fire nitro
    // and throttle together.
    EXPECT_EQ(AxisWith(KeyCode::UpArrow, "Vertical"), 0);
    // Both halves of the swap are stored. With nitro's record alone, the next load would put nitro
    // on UpArrow and leave throttle there too, by its default.
    EXPECT_EQ(Store::GetString("Binding.Key.Nitro"), "UpArrow");
    EXPECT_EQ(Store::GetString("Binding.Key.Throttle"), "LeftShift");

    // Steering left onto the right's key: the two arrows trade places.
    ASSERT_TRUE(bindings.BindKey(Bound::SteerLeft, KeyCode::RightArrow));
    // Left is the negative end of the axis, so after the trade RightArrow gives -1 and LeftArrow
    // gives 1.
    EXPECT_EQ(AxisWith(KeyCode::RightArrow, "Horizontal"), -1);
    EXPECT_EQ(AxisWith(KeyCode::LeftArrow, "Horizontal"), 1);

    // A key no action held: only the one action changes.
    ASSERT_TRUE(bindings.BindKey(Bound::LookBack, KeyCode::B));
    EXPECT_EQ(manager->keyboardInput.cameraLookBACK, KeyCode::B);
    EXPECT_EQ(bindings.key(Bound::SwitchCamera), KeyCode::V);

    // The pad's buttons swap the same way, and the pad record names buttons the input knows.
    ASSERT_TRUE(bindings.BindPadButton(Bound::Nitro, PadButton::B));
    // Nitro starts on A and the handbrake on B. Nitro takes B, so the handbrake receives the A
    // that nitro gave up.
    EXPECT_EQ(bindings.padButton(Bound::Handbrake), PadButton::A);
    EXPECT_EQ(manager->xboxControllerInput.nitroButton, "B");
    EXPECT_EQ(manager->xboxControllerInput.handbrakeButton, "A");
    EXPECT_EQ(Store::GetString("Binding.Pad.Handbrake"), "A");
}

TEST_F(InputBindingsTest, AKeyIsNeverLeftDoingTwoThings) {
    InputManager* manager = MakeManager();
    InputBindings bindings = InputBindings::Load();
    // W is the throttle's second key; given to nitro it stops throttling, and gets that use back when
    // nitro goes back to its own key.
    ASSERT_TRUE(bindings.BindKey(Bound::Nitro, KeyCode::W));
    // W is an extra key on the throttle's axis and not the key of an action, so there is nothing
    // to swap: W just leaves the axis and the throttle keeps UpArrow.
    EXPECT_EQ(AxisWith(KeyCode::W, "Vertical"), 0);
    EXPECT_EQ(AxisWith(KeyCode::UpArrow, "Vertical"), 1);
    ASSERT_TRUE(bindings.BindKey(Bound::Nitro, KeyCode::LeftShift));
    // Taking W away must be reversible without a full reset. Simply erasing it from the live axis
    // would pass the check above and fail here.
    EXPECT_EQ(AxisWith(KeyCode::W, "Vertical"), 1);
    EXPECT_EQ(manager->keyboardInput.nitroKey, KeyCode::LeftShift);
}

TEST_F(InputBindingsTest, OnlyKeyboardKeysAndThePadsButtonsCanBeBound) {
    InputManager* manager = MakeManager();
    InputBindings bindings = InputBindings::Load();
    // One of each kind to refuse: no key, a mouse button, a pad button given as a key code, the
    // same for a numbered pad, and a number outside the enum.
    for (KeyCode key : {KeyCode::None, KeyCode::Mouse0, KeyCode::JoystickButton0, KeyCode::Joystick2Button0,
                        static_cast<KeyCode>(9999)})
        EXPECT_FALSE(bindings.BindKey(Bound::Throttle, key)) << static_cast<int>(key);
    EXPECT_FALSE(bindings.BindPadButton(Bound::Throttle, PadButton::X));  // the pad's throttle is RT
    // Nitro does accept pad buttons, so here the refusal comes from the button value, while in the
    // line above it comes from the action.
    EXPECT_FALSE(bindings.BindPadButton(Bound::Nitro, static_cast<PadButton>(40)));
    EXPECT_EQ(bindings.key(Bound::Throttle), KeyCode::UpArrow);
    EXPECT_EQ(manager->xboxControllerInput.nitroButton, "A");
    // A refused call must leave no record at all, not even one holding the default.
    EXPECT_FALSE(Store::HasKey("Binding.Key.Throttle"));
    EXPECT_FALSE(Store::HasKey("Binding.Pad.Throttle"));
}

TEST_F(InputBindingsTest, APadButtonTheSettingsHaveNoNameForGetsOne) {
    InputManager* manager = MakeManager();
    InputBindings bindings = InputBindings::Load();
    ASSERT_TRUE(bindings.BindPadButton(Bound::LookLeft, PadButton::DPadLeft));
    // The name is taken from the manager instead of being spelled out, since it is made up during
    // binding. What matters is that the input answers to the same name the manager asks for.
    const std::string name = manager->xboxControllerInput.cameraLookLEFT;
    script().PressPadButton(PadButton::DPadLeft, nextFrame(), 3);
    Frame();
    EXPECT_TRUE(input().GetButton(name)) << name;
    EXPECT_FALSE(input().GetButton("LB"));
}

TEST_F(InputBindingsTest, AStoredBindingThatNamesNoKeyIsIgnoredWithOneWarning) {
    Store::SetString("Binding.Key.Nitro", "Banana");
    Store::SetString("Binding.Pad.Pause", "Trigger");
    // Mouse1 reads like a key name but is a mouse button, so a stored value meets the same limit
    // as BindKey.
    Store::SetString("Binding.Key.Respawn", "Mouse1");
    Store::SetString("Binding.Key.Pause", "P");  // a good one beside them still applies
    // The capture has to be open before the manager is made, because the warnings are logged while
    // it is created.
    LogCapture log;
    InputManager* manager = MakeManager();
    EXPECT_EQ(log.Count(LogLevel::Warning), 3u);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Binding.Key.Nitro \"Banana\""));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Binding.Pad.Pause \"Trigger\""));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Binding.Key.Respawn \"Mouse1\""));
    // Each bad record falls back to its own default. Pause shows that key and pad are judged
    // apart: its stored key P applies although its pad record is refused.
    EXPECT_EQ(manager->keyboardInput.nitroKey, KeyCode::LeftShift);
    EXPECT_EQ(manager->keyboardInput.respawnKey, KeyCode::Return);
    EXPECT_EQ(manager->keyboardInput.pauseKey, KeyCode::P);
    EXPECT_EQ(manager->xboxControllerInput.pauseButton, "Start");
    // Running on for a while must not repeat the warnings, so the count stays at three.
    Simulate(0.2f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 3u);
}

TEST_F(InputBindingsTest, AStoredBindingHoldsInTheNextRace) {
    // Declared ahead of both engines so that it outlives them: they hold only a pointer to it, and
    // it is all that passes from one race to the next.
    MemoryStore store;
    const auto race = [&] {
        EngineConfig config;
        config.assetsFolder = assets();
        config.store = &store;
        return std::make_unique<Engine>(config);
    };
    {
        // The inner scope destroys this engine before the second is made, so nothing held in
        // memory by the first race can carry the bindings over.
        auto first = race();
        MakeManager();
        InputBindings bindings = InputBindings::Load();
        ASSERT_TRUE(bindings.BindKey(Bound::Throttle, KeyCode::I));
        ASSERT_TRUE(bindings.BindPadButton(Bound::Respawn, PadButton::X));
    }
    auto next = race();
    InputManager* manager = MakeManager();
    EXPECT_EQ(AxisWith(KeyCode::I, "Vertical"), 1);
    EXPECT_EQ(AxisWith(KeyCode::UpArrow, "Vertical"), 0);
    EXPECT_EQ(manager->xboxControllerInput.respawnButton, "X");
    EXPECT_EQ(InputBindings::Load().key(Bound::Throttle), KeyCode::I);
}

TEST_F(InputBindingsTest, ResettingForgetsEveryBindingAndTheGameTakesTheDefaults) {
    InputManager* manager = MakeManager();
    InputBindings bindings = InputBindings::Load();
    ASSERT_TRUE(bindings.BindKey(Bound::Brake, KeyCode::K));
    // The handbrake's own key is Space, so this swap moves two actions at once and the reset has
    // to put both back.
    ASSERT_TRUE(bindings.BindKey(Bound::Handbrake, KeyCode::LeftShift));  // nitro gets Space
    ASSERT_TRUE(bindings.BindPadButton(Bound::Pause, PadButton::Guide));
    EXPECT_EQ(AxisWith(KeyCode::K, "Vertical"), -1);
    EXPECT_EQ(manager->keyboardInput.nitroKey, KeyCode::Space);

    bindings.ResetToDefaults();
    for (Bound a : InputBindings::Actions()) {
        EXPECT_EQ(bindings.key(a), InputBindings::DefaultKey(a)) << InputBindings::Name(a);
        EXPECT_EQ(bindings.padButton(a), InputBindings::DefaultPadButton(a)) << InputBindings::Name(a);
        // Resetting removes the records instead of writing the defaults into them, so a later load
        // finds nothing stored for the action.
        EXPECT_FALSE(Store::HasKey(InputBindings::KeyStoreKey(a))) << InputBindings::Name(a);
        EXPECT_FALSE(Store::HasKey(InputBindings::PadStoreKey(a))) << InputBindings::Name(a);
    }
    // The running game has to follow as well: these checks go through the live axes and the
    // manager made before the reset, with no new load.
    EXPECT_EQ(AxisWith(KeyCode::K, "Vertical"), 0);
    EXPECT_EQ(AxisWith(KeyCode::DownArrow, "Vertical"), -1);
    EXPECT_EQ(AxisWith(KeyCode::Space, "Jump"), 1);
    EXPECT_EQ(manager->keyboardInput.nitroKey, KeyCode::LeftShift);
    EXPECT_EQ(manager->xboxControllerInput.pauseButton, "Start");
}

}  // namespace
}  // namespace nl
