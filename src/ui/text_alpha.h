// Makes an interface text blink by sweeping its transparency up and down. It runs on real time, so a
// "PAUSED" or "TAP TO START" line keeps blinking while the game is paused.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class Text;

class TextAlpha : public Behaviour {
    NL_COMPONENT(TextAlpha, Behaviour)

  public:
    float fadeSpeed = 2;  ///< fade sweeps per second (0 to 1, or back)
    Ref<Text> text;       // the text on the same object

    static void Reflect(TypeBuilder<TextAlpha>& t);

    void Start() override;
    void Update() override;
};

}  // namespace nl
