/*
 * Turns the player's device readings into five values for the car: throttle, brake, steering,
 * handbrake and nitro. Each frame Update picks one reader by inputType and, on desktop, by the
 * input manager's current device, and every reader passes its values through SendInputs, the one
 * place here that writes to the car. Start needs the InputManager instance to exist already; for
 * the mobile types it also hands this control to the MobileControlManager, which sets up the
 * on-screen layout.
 */
#include "control/player_control.h"

#include <cmath>

#include "control/input_manager.h"
#include "control/mobile_control_manager.h"
#include "effects/ui_button.h"
#include "platform/core/log.h"
#include "platform/core/mathf.h"
#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/storage/key_value_store.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "vehicle/car_controller.h"

namespace nl {

NL_REGISTER_COMPONENT(PlayerControl, 0)

void PlayerControl::Reflect(TypeBuilder<PlayerControl>& t) {
    t.Field("inputType", &PlayerControl::inputType)
        .Field("car_controller", &PlayerControl::car_controller)
        .Field("mobileSteerType", &PlayerControl::mobileSteerType)
        .Field("autoAcceleration", &PlayerControl::autoAcceleration)
        .Method("Respawn", &PlayerControl::Respawn);
}

void PlayerControl::Awake() {
    // May be null on an object without a car; SendInputs then drops the values.
    car_controller = GetComponent<Car_Controller>();
}

void PlayerControl::Start() {
    if (!InputManager::instance) {
        Log::Error(
            "No Input Manager Found! Please Create an Input Manager by going to "
            "Window/Vornkit/RaceComponents");
        // Switched off before the preference is read or the on-screen controls are set up, so the
        // manager must be in place before this Start runs.
        SetEnabled(false);
        return;
    }
    // Only the exact text "True" turns it on; "true" or "1" leaves it off.
    autoAcceleration = Store::GetString("AutoAcceleration") == "True";
    if ((inputType == InputTypes::Mobile || inputType == InputTypes::Automatic) &&
        MobileControlManager::instance)
        MobileControlManager::instance->UpdateControls(this);
}

void PlayerControl::Update() {
    InputManager* manager = InputManager::instance;
    if (!manager) return;  // gone since the start: nothing to read the devices with
    // Automatic counts as mobile here, as it does in Start. On desktop, a device that is neither
    // of the two sends nothing, so the car's inputs stay as last written.
    if (inputType == InputTypes::Desktop) {
        if (manager->inputDevice == InputManager::InputDevice::XboxController)
            ControllerInput();
        else if (manager->inputDevice == InputManager::InputDevice::Keyboard)
            KeyboardInput();
    } else {
        MobileInput();
    }
}

void PlayerControl::ControllerInput() {
    // The instance is used unchecked in all three readers; they rely on Update having tested it.
    const InputManager::XboxControllerInput& pad = InputManager::instance->xboxControllerInput;
    float accel = autoAcceleration ? 1.0f : Mathf::Clamp(Input::GetAxis(pad.verticalAxis), 0.0f, 1.0f);
    float brake = Mathf::Clamp(Input::GetAxis(pad.negativeVerticalAxis), 0.0f, 1.0f);
    float steer = Mathf::Clamp(Input::GetAxis(pad.horizontalAxis), -1.0f, 1.0f);
    float handbrake = Input::GetButton(pad.handbrakeButton) ? 1.0f : 0.0f;
    bool nitro = Input::GetButton(pad.nitroButton);
    SendInputs(accel, brake, steer, handbrake, nitro);
    // Acts on the press alone, since a held button would call PauseRace every frame.
    if (Input::GetButtonDown(pad.pauseButton) && RaceManager::instance) RaceManager::instance->PauseRace();
    // Held, not pressed: the pad keeps asking every frame while the button is down.
    if (Input::GetButton(pad.respawnButton)) Respawn();
}

void PlayerControl::KeyboardInput() {
    const InputManager::KeyboardInput& keys = InputManager::instance->keyboardInput;
    const float vertical = Input::GetAxis(keys.verticalAxis);
    float accel = autoAcceleration ? 1.0f : Mathf::Clamp(vertical, 0.0f, 1.0f);
    // One axis serves both pedals: a reading of -0.4 gives throttle 0 and brake 0.4.
    float brake = Mathf::Clamp(-vertical, 0.0f, 1.0f);
    float handbrake = Mathf::Clamp(Input::GetAxis(keys.handbrakeAxis), 0.0f, 1.0f);
    float steer = Mathf::Clamp(Input::GetAxis(keys.horizontalAxis), -1.0f, 1.0f);
    bool nitro = Input::GetKey(keys.nitroKey);
    SendInputs(accel, brake, steer, handbrake, nitro);
    if (Input::GetKeyDown(keys.pauseKey) && RaceManager::instance) RaceManager::instance->PauseRace();
    if (Input::GetKeyDown(keys.respawnKey)) Respawn();  // once per press
}

void PlayerControl::MobileInput() {
    const InputManager::MobileInput& buttons = InputManager::instance->mobileInput;
    UIButton* accelerate = buttons.accelerate.get();
    UIButton* brakeButton = buttons.brake.get();
    // The flag limits the warning to one per control instead of one per frame.
    if ((!accelerate || !brakeButton) && !warnedUnbound_) {
        warnedUnbound_ = true;
        Log::Warning("PlayerControl on \"" + gameObject()->name +
                     "\": the on-screen accelerate or brake button is not bound; it reads as released");
    }

    float steer = 0;
    if (mobileSteerType == MobileSteerType::TouchSteer) {
        // Needs both arrows: with one unbound the steering stays 0, and both fully pressed cancel
        // out to 0.
        if (buttons.steerRight && buttons.steerLeft)
            steer = buttons.steerRight->inputValue - buttons.steerLeft->inputValue;
    } else {
        // Not clamped: tilting past a quarter turn asks for more than full lock, and the car clamps it.
        steer = Input::acceleration().x;
        // A NaN or infinite reading counts as straight ahead, so it never reaches the car.
        if (!std::isfinite(steer)) steer = 0;
    }
    float accel = autoAcceleration ? 1.0f : (accelerate ? accelerate->inputValue : 0.0f);
    float brake = brakeButton ? brakeButton->inputValue : 0.0f;
    float handbrake = buttons.handBrake ? buttons.handBrake->inputValue : 0.0f;
    bool nitro = buttons.nitro && buttons.nitro->buttonPressed;
    SendInputs(accel, brake, steer, handbrake, nitro);
}

void PlayerControl::SendInputs(float accel, float brake, float steer, float handbrake, bool nitro) {
    // Any braking cuts the throttle completely: throttle 1 with brake 0.1 goes out as 0 and 0.1.
    // This is also what lets a player slow down under auto-acceleration, where the readers always
    // ask for full throttle.
    if (brake > 0) accel = 0;
    if (Car_Controller* car = car_controller.get()) {
        car->motorInput = accel;
        car->brakeInput = brake;
        car->steerInput = steer;
        car->handbrakeInput = handbrake;
        car->usingNitro = nitro;
    }
}

void PlayerControl::Respawn() {
    if (!RaceManager::instance) return;
    Statistics* stats = GetComponent<Statistics>();
    // A racer with no statistics, or that has passed no node yet, has nowhere to go back to.
    if (!stats || !stats->lastPassedNode) return;
    RaceManager::instance->RespawnRacer(gameObject(), stats->lastPassedNode.get(),
                                        kRespawnIgnoreCollisionTime);
}

}  // namespace nl
