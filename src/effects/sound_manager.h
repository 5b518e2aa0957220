// The scene-wide sound singleton for sounds that belong to no single vehicle, such as crash one-shots
// at a contact point.
#pragma once

#include "platform/core/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

class AudioClip;

class SoundManager : public Behaviour {
    NL_COMPONENT(SoundManager, Behaviour)

  public:
    // The sound manager of the running scene, or none.
    static SoundManager* instance;

    static void Reflect(TypeBuilder<SoundManager>&) {}

    // A positional one-shot: an object "One shot audio" at `position` with its own fully positional
    // source, gone when the clip ends. Nothing plays for no clip.
    void PlayClip(AudioClip* clip, const Vector3& position, float volume, float minDistance);

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace nl
