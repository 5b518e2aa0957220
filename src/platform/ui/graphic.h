// What every visible interface element shares: a tint colour and whether the pointer can hit it.
// Switching the component off hides the element but keeps its state; hiding a whole panel is the
// object's active flag.
#pragma once

#include "platform/core/color.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

class Canvas;
class RectTransform;

class Graphic : public Behaviour {
    NL_COMPONENT(Graphic, Behaviour)

public:
    Color color = Color::white;
    bool raycastTarget = true;  // false: taps go through to what lies below

    static void Reflect(TypeBuilder<Graphic>& t) {
        t.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
    }

    RectTransform* rectTransform() const;
    Canvas* canvas() const;  // the nearest canvas above (or on) this object
};

}  // namespace nl
