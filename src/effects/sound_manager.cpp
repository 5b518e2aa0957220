#include "effects/sound_manager.h"

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"

namespace nl {

SoundManager* SoundManager::instance = nullptr;

void SoundManager::Awake() {
    instance = this;
}

// Tests run many engines one after another: a destroyed manager must not be found by the next.
void SoundManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void SoundManager::PlayClip(AudioClip* clip, const Vector3& position, float volume, float minDistance) {
    // An empty slot in a clip list is not worth a message per crash.
    if (!clip) return;
    AudioSource* source = AudioSource::PlayClipAtPoint(clip, position, volume);
    if (!source) return;
    source->spatialBlend = 1;
    source->minDistance = minDistance;
}

NL_REGISTER_COMPONENT(SoundManager, 0)

}  // namespace nl
