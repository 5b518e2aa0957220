// A sound emitter on an object: one clip playing (looped or once) plus any number of one-shots laid
// over it. Playback advances with the scaled frame time × pitch, so slow motion slows sounds down and
// a paused game (time scale 0) holds them; muting a paused game is the listener volume's job.
#pragma once

#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_device.h"
#include "platform/scene/asset_ref.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

NL_ENUM(AudioGroup, Effects, Music)

class AudioSource : public Behaviour {
    NL_COMPONENT(AudioSource, Behaviour)

  public:
    AssetRef<AudioClip> clip;
    bool loop = false;
    float pitch = 1;           // playback speed; negative or NaN plays as 0 (held)
    float spatialBlend = 0;    // 0 plain 2D .. 1 fully positioned in 3D
    float minDistance = 1;     ///< m, full volume up to here
    float maxDistance = 500;   ///< m, no further attenuation beyond
    bool playOnAwake = false;  // starts playing whenever the source becomes enabled and active
    bool mute = false;         // plays on, silently
    AudioGroup outputGroup = AudioGroup::Effects;  // which group volume applies (the music or the effects)
    // When more sounds play than the sound card has voices, lower numbers keep theirs first; among
    // equals the louder at the listener wins, and music always comes first.
    int priority = 128;  ///< 0 (most important) .. 256

    static void Reflect(TypeBuilder<AudioSource>& t) {
        t.Field("clip", &AudioSource::clip)
            .Field("loop", &AudioSource::loop)
            .Field("volume", &AudioSource::volume_)
            .Field("pitch", &AudioSource::pitch)
            .Field("spatialBlend", &AudioSource::spatialBlend)
            .Field("minDistance", &AudioSource::minDistance)
            .Field("maxDistance", &AudioSource::maxDistance)
            .Field("playOnAwake", &AudioSource::playOnAwake)
            .Field("mute", &AudioSource::mute)
            .Field("outputGroup", &AudioSource::outputGroup)
            .Field("priority", &AudioSource::priority)
            .AllowMultiple(true);
    }

    float volume() const { return volume_; }
    void SetVolume(float value);  // clamped to 0..1; NaN keeps the old value

    // Starts the clip from the beginning (restarts when already playing). Without a clip it warns and
    // does nothing.
    void Play();
    void Stop();     // back to the beginning; one-shots stop too
    void Pause();    // keeps the position
    void UnPause();  // resumes a paused clip
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    float time() const { return time_; }  ///< s into the clip
    void SetTime(float seconds);          // clamped into the clip

    // Plays `clip` once over whatever is playing, at volume × volumeScale; does not touch clip/isPlaying.
    void PlayOneShot(AudioClip* oneShot, float volumeScale = 1);
    int oneShotCount() const { return static_cast<int>(oneShots_.size()); }

    // Replaces the clip; a playing source stops (like changing the clip of a real player).
    void SetClip(AudioClip* newClip);

    // A temporary object "One shot audio" at `position` playing `clip` in 3D; it destroys itself when
    // the clip ends. Returns the source, or nullptr (and a warning) for no clip.
    static AudioSource* PlayClipAtPoint(AudioClip* clip, Vector3 position, float volume = 1);

    // Volume after mute, the group volume and the listener's global volume, before distance attenuation.
    float effectiveVolume() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    struct OneShot {
        Ref<AudioClip> clip;
        float time = 0;
        float volumeScale = 1;
    };
    void Send(AudioEvent::Kind kind, const AudioClip* c, float volumeScale) const;

    float volume_ = 1;
    float time_ = 0;
    bool playing_ = false;
    bool paused_ = false;
    bool destroyWhenDone_ = false;
    std::vector<OneShot> oneShots_;
};

}  // namespace nl
