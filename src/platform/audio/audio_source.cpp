/*
 * Runs the playback clock of a source and reports each change to the audio device, without
 * producing sound itself. Play, Pause, Stop and PlayOneShot change the state and send an event;
 * Update then advances the main clip and the one-shots by scaled frame time and sends End or
 * OneShotEnd when a clock passes the clip's length. The end of a sound is therefore decided here,
 * whatever the device does.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_device.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace nl {

NL_REGISTER_COMPONENT(AudioSource, 0)

namespace {
float PlaybackRate(float pitch) {
    return pitch > 0 ? pitch : 0;
}  // NaN fails the test too
}  // namespace

// Events without a clip are dropped here, which is what lets devices rely on a non-null clip.
void AudioSource::Send(AudioEvent::Kind kind, const AudioClip* c, float volumeScale) const {
    if (c) Audio().OnEvent(kind, *this, c, volumeScale);
}

void AudioSource::SetVolume(float value) {
    if (std::isnan(value)) return;
    volume_ = std::clamp(value, 0.0f, 1.0f);
}

// For example, volume 0.5 in a group at 0.8 with the master at 0.5 gives 0.2.
float AudioSource::effectiveVolume() const {
    if (mute) return 0;
    const AudioDevice& device = Audio();
    return volume_ * device.groupVolume(outputGroup) * device.volume();
}

void AudioSource::Awake() {
    // A scene file may carry any number; the setter's rule applies to loaded values as well.
    float loaded = volume_;
    // SetVolume keeps the old value on NaN, so starting from 1 means a loaded NaN ends up as full
    // volume.
    volume_ = 1;
    SetVolume(loaded);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    // A disabled or deactivated source falls silent, like switching the player off.
    if (playing_ || !oneShots_.empty()) Stop();
}

void AudioSource::Play() {
    AudioClip* c = clip.get();
    if (!c) {
        Log::Warning("AudioSource on \"" + (gameObject() ? gameObject()->name : std::string()) +
                     "\": Play() without a clip does nothing");
        return;
    }
    time_ = 0;
    playing_ = true;
    paused_ = false;
    Send(AudioEvent::Kind::Play, c, 1);
}

void AudioSource::Stop() {
    // Remembered before the reset. A paused source still counts as playing here, so stopping it
    // sends Stop too.
    const bool wasPlaying = playing_;
    playing_ = false;
    paused_ = false;
    time_ = 0;
    oneShots_.clear();
    if (wasPlaying) Send(AudioEvent::Kind::Stop, clip.get(), 1);
}

void AudioSource::Pause() {
    if (!playing_ || paused_) return;
    paused_ = true;
    Send(AudioEvent::Kind::Pause, clip.get(), 1);
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    Send(AudioEvent::Kind::UnPause, clip.get(), 1);
}

void AudioSource::SetTime(float seconds) {
    if (std::isnan(seconds)) return;
    // Without a clip the range shrinks to 0..0 and the clock goes to the start.
    const float len = clip ? clip->length() : 0;
    time_ = std::clamp(seconds, 0.0f, len);
}

void AudioSource::PlayOneShot(AudioClip* oneShot, float volumeScale) {
    if (!oneShot) {
        Log::Warning("AudioSource on \"" + (gameObject() ? gameObject()->name : std::string()) +
                     "\": PlayOneShot() without a clip does nothing");
        return;
    }
    // Only negative and NaN scales are changed; a scale above 1 is kept.
    if (std::isnan(volumeScale) || volumeScale < 0) volumeScale = 0;
    oneShots_.push_back({Ref<AudioClip>(oneShot), 0, volumeScale});
    Send(AudioEvent::Kind::OneShot, oneShot, volumeScale);
}

void AudioSource::SetClip(AudioClip* newClip) {
    if (newClip == clip.get()) return;
    // Stopping comes before the swap so that the Stop event still names the old clip.
    if (playing_) Stop();
    clip.Set(newClip);
    time_ = 0;
}

AudioSource* AudioSource::PlayClipAtPoint(AudioClip* c, Vector3 position, float volume) {
    if (!c) {
        Log::Warning("AudioSource::PlayClipAtPoint without a clip does nothing");
        return nullptr;
    }
    GameObject* go = Engine::Current().CreateGameObject("One shot audio");
    go->transform()->SetPosition(position);
    auto* source = go->AddComponent<AudioSource>();
    source->clip.Set(c);
    source->spatialBlend = 1;
    source->SetVolume(volume);
    source->destroyWhenDone_ = true;
    source->Play();
    // Destruction waits for the end of the frame, so the source is still valid for the caller.
    if (!source->isPlaying()) Destroy(go);
    return source;
}

void AudioSource::Update() {
    const float step = Time::deltaTime() * PlaybackRate(pitch);

    // One-shots keep running while the main clip is paused. One whose clip has gone is erased
    // without an event.
    for (auto it = oneShots_.begin(); it != oneShots_.end();) {
        AudioClip* c = it->clip.get();
        it->time += step;
        if (!c || it->time >= c->length()) {
            if (c) Send(AudioEvent::Kind::OneShotEnd, c, it->volumeScale);
            it = oneShots_.erase(it);
        } else {
            ++it;
        }
    }

    if (playing_ && !paused_) {
        AudioClip* c = clip.get();
        const float len = c ? c->length() : 0;
        if (!c) {
            playing_ = false;  // the clip went away under us
            time_ = 0;
        } else if (loop && len > 0) {
            // Keeps the overshoot across the seam: 9.9 s plus a 0.3 s step in a 10 s clip lands at
            // 0.2 s. A looped clip of length 0 takes the branch below and ends at once.
            time_ = std::fmod(time_ + step, len);
        } else {
            time_ += step;
            if (time_ >= len) {
                playing_ = false;
                time_ = 0;
                Send(AudioEvent::Kind::End, c, 1);
            }
        }
    }

    // Waits for one-shots as well, so a sound laid over a temporary source is not cut off by its
    // clip ending.
    if (destroyWhenDone_ && !playing_ && oneShots_.empty() && gameObject() && !gameObject()->destroyed())
        Destroy(gameObject());
}

}  // namespace nl
