#include "platform/ui/selectable.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/graphic.h"

namespace nl {

NL_REGISTER_COMPONENT(Selectable, 0)

void Selectable::HandlePointerDown() {
    if (!IsInteractable()) return;
    pressed_ = true;
    onPointerDown.Invoke();
}

void Selectable::HandlePointerUp() {
    // A release always ends the press, even if the control was switched off while held; the event
    // only goes out from a control that still takes input.
    bool was = pressed_;
    pressed_ = false;
    if (was && IsInteractable()) onPointerUp.Invoke();
}

Color Selectable::CurrentTint() const {
    const Color& c = !IsInteractable() ? colors.disabledColor
                     : pressed_        ? colors.pressedColor
                     : highlighted_    ? colors.highlightedColor
                                       : colors.normalColor;
    const float m = std::isfinite(colors.colorMultiplier) ? std::clamp(colors.colorMultiplier, 1.0f, 5.0f) : 1.0f;
    return Color(std::min(c.r * m, 1.0f), std::min(c.g * m, 1.0f), std::min(c.b * m, 1.0f), std::min(c.a * m, 1.0f));
}

void Selectable::SimulatePointerDown() { HandlePointerDown(); }
void Selectable::SimulatePointerUp() { HandlePointerUp(); }

void Selectable::SimulateClick() {
    if (!IsInteractable()) return;
    HandlePointerDown();
    HandlePointerUp();
    HandlePointerClick();
}

}  // namespace nl
