/*
 * Passes the static volume calls on to the current engine's audio device, and finds a usable
 * listener by searching the engine's objects on each call.
 */
#include "platform/audio/audio_listener.h"

#include "platform/audio/audio_device.h"
#include "platform/scene/engine.h"

namespace nl {

NL_REGISTER_COMPONENT(AudioListener, 0)

float AudioListener::volume() {
    return Audio().volume();
}

void AudioListener::SetVolume(float value) {
    Audio().SetVolume(value);
}

AudioListener* AudioListener::main() {
    for (AudioListener* l : Engine::Current().FindObjectsOfType<AudioListener>())
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

}  // namespace nl
