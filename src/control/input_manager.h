// Which input the player drives with and what each control is called: the keyboard's axes and keys, the
// game pad's axes and buttons, and the on-screen buttons the mobile control manager binds. Switches
// between keyboard and game pad by itself when the other one is touched.
#pragma once

#include <cstdint>
#include <string>

#include "platform/input/key_code.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class UIButton;

class InputManager : public Behaviour {
    NL_COMPONENT(InputManager, Behaviour)

  public:
    enum class InputDevice : int32_t { Keyboard = 0, XboxController = 1 };

    // Names of axes in the input settings, and keys by code.
    struct KeyboardInput {
        std::string verticalAxis = "Vertical";      // throttle forwards, brake backwards
        std::string horizontalAxis = "Horizontal";  // steering
        std::string handbrakeAxis = "Jump";
        KeyCode nitroKey = KeyCode::LeftShift;  // held
        KeyCode respawnKey = KeyCode::Return;   // pressed
        KeyCode pauseKey = KeyCode::Escape;     // pressed: pause or resume
        KeyCode switchCamera = KeyCode::V;
        KeyCode cameraLookLEFT = KeyCode::Q;
        KeyCode cameraLookRIGHT = KeyCode::E;
        KeyCode cameraLookBACK = KeyCode::C;
        std::string orbitYaxis = "Mouse Y";  // first-person look
        std::string orbitXaxis = "Mouse X";

        static void Reflect(RecordBuilder<KeyboardInput>& r);
    };

    // Names of axes and buttons in the input settings.
    struct XboxControllerInput {
        std::string verticalAxis = "RT";          // throttle
        std::string negativeVerticalAxis = "LT";  // brake
        std::string horizontalAxis = "LeftAnalogHorizontal";
        std::string handbrakeButton = "B";
        std::string nitroButton = "A";
        std::string respawnButton = "Y";
        std::string pauseButton = "Start";
        std::string switchCamera = "Back";
        std::string cameraLookLEFT = "LB";
        std::string cameraLookRIGHT = "RB";
        std::string cameraLookBACK = "RightAnalogueClick";
        std::string orbitYaxis = "RightAnalogVertical";
        std::string orbitXaxis = "RightAnalogHorizontal";

        static void Reflect(RecordBuilder<XboxControllerInput>& r);
    };

    // The on-screen buttons the player drives with; empty until the mobile control manager binds them.
    struct MobileInput {
        Ref<UIButton> accelerate;
        Ref<UIButton> brake;
        Ref<UIButton> handBrake;
        Ref<UIButton> nitro;
        Ref<UIButton> steerRight;
        Ref<UIButton> steerLeft;

        static void Reflect(RecordBuilder<MobileInput>& r);
    };

    static InputManager* instance;

    InputDevice inputDevice = InputDevice::Keyboard;  // the desktop device in use
    bool autoDetectInputDevice = true;
    KeyboardInput keyboardInput;
    XboxControllerInput xboxControllerInput;
    MobileInput mobileInput;
    bool dontDestroyOnLoad = false;  // keep the manager (and its device) across scene loads

    static void Reflect(TypeBuilder<InputManager>& t);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // A pad button (0 to 19 of the first pad) held, or a stick or trigger off its rest position.
    static bool GamepadActivity();
};

NL_ENUM(InputManager::InputDevice, Keyboard, XboxController)

}  // namespace nl
