/*
 * Holds the names and keys of the player's controls and decides which device is in use. Awake
 * publishes the component as the shared instance and lets stored bindings overwrite its records.
 * From then on Update polls the first pad and the keyboard and changes inputDevice when the other
 * one is touched, unless automatic detection is off.
 */
#include "control/input_manager.h"

#include "control/input_bindings.h"
#include "effects/ui_button.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace nl {

// Early, so the device is settled before anything reads input in the frame.
NL_REGISTER_COMPONENT(InputManager, -80)

InputManager* InputManager::instance = nullptr;

// InputBindings::ApplyTo overwrites the key codes in this record, while the three driving axis
// names only tell it which axes of the input settings to give new keys.
void InputManager::KeyboardInput::Reflect(RecordBuilder<KeyboardInput>& r) {
    r.Field("verticalAxis", &KeyboardInput::verticalAxis)
        .Field("horizontalAxis", &KeyboardInput::horizontalAxis)
        .Field("handbrakeAxis", &KeyboardInput::handbrakeAxis)
        .Field("nitroKey", &KeyboardInput::nitroKey)
        .Field("respawnKey", &KeyboardInput::respawnKey)
        .Field("pauseKey", &KeyboardInput::pauseKey)
        .Field("switchCamera", &KeyboardInput::switchCamera)
        .Field("cameraLookLEFT", &KeyboardInput::cameraLookLEFT)
        .Field("cameraLookRIGHT", &KeyboardInput::cameraLookRIGHT)
        .Field("cameraLookBACK", &KeyboardInput::cameraLookBACK)
        .Field("orbitYaxis", &KeyboardInput::orbitYaxis)
        .Field("orbitXaxis", &KeyboardInput::orbitXaxis);
}

// InputBindings::ApplyTo replaces the button names here; it leaves the axis names as they are.
void InputManager::XboxControllerInput::Reflect(RecordBuilder<XboxControllerInput>& r) {
    r.Field("verticalAxis", &XboxControllerInput::verticalAxis)
        .Field("negativeVerticalAxis", &XboxControllerInput::negativeVerticalAxis)
        .Field("horizontalAxis", &XboxControllerInput::horizontalAxis)
        .Field("handbrakeButton", &XboxControllerInput::handbrakeButton)
        .Field("nitroButton", &XboxControllerInput::nitroButton)
        .Field("respawnButton", &XboxControllerInput::respawnButton)
        .Field("pauseButton", &XboxControllerInput::pauseButton)
        .Field("switchCamera", &XboxControllerInput::switchCamera)
        .Field("cameraLookLEFT", &XboxControllerInput::cameraLookLEFT)
        .Field("cameraLookRIGHT", &XboxControllerInput::cameraLookRIGHT)
        .Field("cameraLookBACK", &XboxControllerInput::cameraLookBACK)
        .Field("orbitYaxis", &XboxControllerInput::orbitYaxis)
        .Field("orbitXaxis", &XboxControllerInput::orbitXaxis);
}

// These references are filled in by MobileControlManager::SetMobileUiButtons.
void InputManager::MobileInput::Reflect(RecordBuilder<MobileInput>& r) {
    r.Field("accelerate", &MobileInput::accelerate)
        .Field("brake", &MobileInput::brake)
        .Field("handBrake", &MobileInput::handBrake)
        .Field("nitro", &MobileInput::nitro)
        .Field("steerRight", &MobileInput::steerRight)
        .Field("steerLeft", &MobileInput::steerLeft);
}

void InputManager::Reflect(TypeBuilder<InputManager>& t) {
    t.Field("inputDevice", &InputManager::inputDevice)
        .Field("autoDetectInputDevice", &InputManager::autoDetectInputDevice)
        .Field("keyboardInput", &InputManager::keyboardInput)
        .Field("xboxControllerInput", &InputManager::xboxControllerInput)
        .Field("mobileInput", &InputManager::mobileInput)
        .Field("dontDestroyOnLoad", &InputManager::dontDestroyOnLoad);
}

void InputManager::Awake() {
    // The manager that woke last is the shared one, even if an earlier one kept across scene loads
    // is still alive.
    instance = this;
    InputBindings::ApplyStored(*this);
    if (dontDestroyOnLoad) DontDestroyOnLoad(gameObject());
}

void InputManager::OnDestroy() {
    // A newer manager may already have taken over the pointer, and destroying the older one must
    // not clear it.
    if (instance == this) instance = nullptr;
}

bool InputManager::GamepadActivity() {
    InputService& input = Input::Current();
    for (int button = 0; button < kPadButtonsPerPad; ++button)
        if (input.GetKey(JoystickButton(1, button))) return true;
    // The comparison is with exactly zero, so a stick has to read 0 at rest; a drifting one would
    // count as activity and keep the keyboard from being chosen.
    for (const char* axis : {"LeftAnalogHorizontal", "LeftAnalogVertical", "Triggers",
                             "RightAnalogHorizontal", "RightAnalogVertical"})
        if (input.GetAxis(axis) != 0) return true;
    return false;
}

void InputManager::Update() {
    if (!autoDetectInputDevice) return;
    // Polled once, so both tests below see the same state. The pad wins: if a key goes down while
    // a pad button is held, the second test fails and the device does not flip back and forth.
    const bool padActive = GamepadActivity();
    if (inputDevice != InputDevice::XboxController && padActive) {
        inputDevice = InputDevice::XboxController;
        Log::Info("Switched to Controller input");
    }
    if (inputDevice != InputDevice::Keyboard && !padActive && Input::anyKeyDown()) {
        inputDevice = InputDevice::Keyboard;
        Log::Info("Switched to Keyboard input");
    }
}

}  // namespace nl
