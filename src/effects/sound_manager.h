// The scene-wide sound singleton for sounds that belong to no single vehicle: the background music, the
// race cues (countdown, start, checkpoint, speed trap), named interface sounds, positional one-shots such
// as crashes at a contact point, and the master volume.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/math.h"
#include "platform/scene/asset_ref.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class AudioSource;

class SoundManager : public Behaviour {
    NL_COMPONENT(SoundManager, Behaviour)

  public:
    // When the music begins: at scene start, when the countdown begins, or when the race starts.
    enum class MusicStart : int32_t { Immediate = 0, BeforeCountdown = 1, AfterCountdown = 2 };
    // How the next music track is chosen once one ends.
    enum class PlayMode : int32_t { Order = 0, Random = 1 };

    // The race's fixed cues.
    struct DefaultSounds {
        AssetRef<AudioClip> countdownSound;
        AssetRef<AudioClip> startRaceSound;
        AssetRef<AudioClip> checkpointSound;
        AssetRef<AudioClip> speedTrapSound;

        static void Reflect(RecordBuilder<DefaultSounds>& r);
    };

    // A sound looked up by name ("Button", "Buy", ...); several entries may share a name.
    struct AdditionalGameSounds {
        std::string soundName;
        AssetRef<AudioClip> sound;

        static void Reflect(RecordBuilder<AdditionalGameSounds>& r);
    };

    // The sound manager of the running scene, or none.
    static SoundManager* instance;

    Ref<AudioSource> audioSource;  // on this object, found at creation; plays the cues and named sounds
    DefaultSounds defaultSounds;
    std::vector<AdditionalGameSounds> additionalGameSounds;
    MusicStart musicStart = MusicStart::Immediate;
    PlayMode playMode = PlayMode::Order;
    float musicVolume = 0.25f;  ///< 0..1, applied to the music source every frame
    std::vector<AssetRef<AudioClip>> backgroundMusic;
    Ref<AudioSource> bgmAudio;  // the music source, made when the music starts
    int trackIndex = 0;         // position in the list in Order mode
    int lastIndex = 0;          // the track played last

    static void Reflect(TypeBuilder<SoundManager>& t);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Listener volume = the stored "MasterVolume", or 1 when none is stored; the stored music and effects
    // volumes go to the device as well.
    void SetVolume();
    // Makes the music source and plays the first track; nothing without music.
    void StartMusic();
    void PlayMusicTrack(int index);
    // A random track other than the last one (the same one again when there is only one).
    void NewRandomTrack();
    // The cue once, not positioned, over whatever else plays.
    void PlayDefaultSound(AudioClip* clip);
    // Every entry named `name` once on the manager's source; `sound2D` false positions it at the manager.
    void PlaySound(const std::string& name, bool sound2D);
    // Every entry named `name` once at `position`, each through a temporary source.
    void PlaySoundAtLocation(const std::string& name, Vector3 position);
    // A positional one-shot: an object "One shot audio" at `position` with its own fully positional
    // source, gone when the clip ends. Nothing plays for no clip.
    void PlayClip(AudioClip* clip, const Vector3& position, float volume, float minDistance);

  private:
    // Without a source of its own the manager cannot play cues; it says so once and stays quiet.
    AudioSource* CueSource();
    bool warnedNoSource_ = false;
    bool warnedMissingTrack_ = false;
};

NL_ENUM(SoundManager::MusicStart, Immediate, BeforeCountdown, AfterCountdown)
NL_ENUM(SoundManager::PlayMode, Order, Random)

}  // namespace nl
