// The ears of the scene (one per scene, usually on the camera). The global volume lives in the
// engine's audio device rather than in a listener, so it survives scene switches and applies even
// while no listener exists.
#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

class AudioListener : public Behaviour {
    NL_COMPONENT(AudioListener, Behaviour)

  public:
    // The current engine's global volume, 0..1 (clamped on set; NaN keeps the old value).
    static float volume();
    static void SetVolume(float value);

    // The first active and enabled listener of the loaded scenes, or none.
    static AudioListener* main();
};

}  // namespace nl
