// A text that shows the frame rate ("58 FPS") every `updateInterval` seconds, green when it is good,
// yellow when it is fair and red when it is poor.
#pragma once

#include "platform/core/color.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class Text;

class FramerateCounter : public Behaviour {
    NL_COMPONENT(FramerateCounter, Behaviour)

  public:
    float updateInterval = 0.5f;  ///< s of game time between updates of the text
    Ref<Text> fpsText;            // the text on the same object, found at start
    float accum = 0;              // sum of the frame rates measured since the last update
    int frames = 0;               // frames measured since the last update
    float timeleft = 0;           ///< s until the next update
    Color color = Color::white;

    static void Reflect(TypeBuilder<FramerateCounter>& t);

    void Start() override;
    void Update() override;
};

}  // namespace nl
