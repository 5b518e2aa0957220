/*
 * Each frame turns the pressed flag into a ramp, moving inputValue one step towards 1 or back
 * towards 0.
 */
#include "effects/ui_button.h"

#include "platform/core/mathf.h"
#include "platform/core/time.h"

namespace nl {

// Before the player control, so it reads this frame's value.
NL_REGISTER_COMPONENT(UIButton, -60)

void UIButton::Reflect(TypeBuilder<UIButton>& t) {
    t.Field("buttonAction", &UIButton::buttonAction)
        .Field("inputValue", &UIButton::inputValue)
        .Field("inputSensitivity", &UIButton::inputSensitivity)
        .Field("buttonPressed", &UIButton::buttonPressed);
}

void UIButton::Update() {
    // At the default 1.5 a full press takes about 0.67 s, whatever the frame rate.
    float step = Time::deltaTime() * inputSensitivity;
    inputValue = Mathf::Clamp01(buttonPressed ? inputValue + step : inputValue - step);
}

}  // namespace nl
