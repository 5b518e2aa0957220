/*
 * Raises onClick for a press, provided the button takes input.
 */
#include "platform/ui/button.h"

namespace nl {

NL_REGISTER_COMPONENT(Button, 0)

void Button::Press() {
    if (IsInteractable()) onClick.Invoke();
}

}  // namespace nl
