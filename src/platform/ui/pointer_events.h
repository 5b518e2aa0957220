// Routes pointer presses to interface elements: the touch and mouse input layer calls these with a
// screen point, tests call them with an object. A press goes to the object it lands on, or, when
// that object has no control, to the nearest ancestor that has one (a tap on a button's label presses
// the button). Each Selectable gets its own handling and every PointerHandler component is told.
#pragma once

#include "platform/core/math.h"

namespace nl {

class GameObject;

class PointerEvents {
public:
    // The object a tap at `screen` (pixels from the bottom-left) would press: over every active root
    // canvas, highest sorting order first, the last-drawn (hierarchy order) enabled graphic with
    // raycastTarget whose rectangle holds the point, then its nearest control. Nullptr for none.
    static GameObject* Raycast(Vector2 screen);

    // True when a control or handler took the event.
    static bool Down(GameObject* target);
    static bool Up(GameObject* target);
    // Down, up and click.
    static bool Click(GameObject* target);

    // The object itself or its nearest ancestor with a Selectable or a PointerHandler.
    static GameObject* HandlerOf(GameObject* object);
};

}  // namespace nl
