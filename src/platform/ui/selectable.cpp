#include "platform/ui/selectable.h"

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

void Selectable::SimulatePointerDown() { HandlePointerDown(); }
void Selectable::SimulatePointerUp() { HandlePointerUp(); }

void Selectable::SimulateClick() {
    if (!IsInteractable()) return;
    HandlePointerDown();
    HandlePointerUp();
    HandlePointerClick();
}

}  // namespace nl
