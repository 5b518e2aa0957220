// An on-screen control button (pedals, steering arrows, nitro, pause...): a press and release turn into an
// analogue value that rises and falls smoothly, which the player control reads like a pedal. What the
// button does is its `buttonAction`; the mobile control manager wires each one by it.
#pragma once

#include <cstdint>

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/ui/pointer_handler.h"

namespace nl {

class UIButton : public Behaviour, public PointerHandler {
    NL_COMPONENT(UIButton, Behaviour)

  public:
    enum class ButtonAction : int32_t {
        Accelerate = 0,
        Brake = 1,
        Handbrake = 2,
        SteerLeft = 3,
        SteerRight = 4,
        Nitro = 5,
        SwitchCamera = 6,
        Respawn = 7,
        Pause = 8
    };

    ButtonAction buttonAction = ButtonAction::Accelerate;
    float inputValue = 0;           ///< 0 .. 1
    float inputSensitivity = 1.5f;  ///< units of inputValue per second, up while pressed and down after
    bool buttonPressed = false;

    static void Reflect(TypeBuilder<UIButton>& t);

    void Update() override;
    void OnPointerDown() override { buttonPressed = true; }
    void OnPointerUp() override { buttonPressed = false; }
    // A hidden button never hears the finger lift off it (hidden controls take no pointer events), so it
    // lets go when hidden instead of leaving a pedal held down.
    void OnDisable() override {
        buttonPressed = false;
        inputValue = 0;
    }
};

NL_ENUM(UIButton::ButtonAction, Accelerate, Brake, Handbrake, SteerLeft, SteerRight, Nitro, SwitchCamera,
        Respawn, Pause)

}  // namespace nl
