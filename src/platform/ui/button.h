// A push button: a click raises onClick, whose persistent calls the scene binds ("PauseRace").
#pragma once

#include "platform/ui/selectable.h"

namespace nl {

class Button : public Selectable {
    NL_COMPONENT(Button, Selectable)

public:
    Event<> onClick;

    static void Reflect(TypeBuilder<Button>& t) { t.Field("onClick", &Button::onClick).AllowMultiple(false); }

    // A click from code (the input layer, tests): raises onClick when the button takes input.
    void Press();

    void HandlePointerClick() override { Press(); }
};

}  // namespace nl
