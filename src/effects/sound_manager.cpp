#include "effects/sound_manager.h"

#include <cstddef>

#include "effects/audio_settings.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/game_object.h"

namespace nl {

NL_REGISTER_COMPONENT(SoundManager, 0)

SoundManager* SoundManager::instance = nullptr;

void SoundManager::DefaultSounds::Reflect(RecordBuilder<DefaultSounds>& r) {
    r.Field("countdownSound", &DefaultSounds::countdownSound)
        .Field("startRaceSound", &DefaultSounds::startRaceSound)
        .Field("checkpointSound", &DefaultSounds::checkpointSound)
        .Field("speedTrapSound", &DefaultSounds::speedTrapSound);
}

void SoundManager::AdditionalGameSounds::Reflect(RecordBuilder<AdditionalGameSounds>& r) {
    r.Field("soundName", &AdditionalGameSounds::soundName).Field("sound", &AdditionalGameSounds::sound);
}

void SoundManager::Reflect(TypeBuilder<SoundManager>& t) {
    t.Field("audioSource", &SoundManager::audioSource)
        .Field("defaultSounds", &SoundManager::defaultSounds)
        .Field("additionalGameSounds", &SoundManager::additionalGameSounds)
        .Field("musicStart", &SoundManager::musicStart)
        .Field("playMode", &SoundManager::playMode)
        .Field("musicVolume", &SoundManager::musicVolume)
        .Field("backgroundMusic", &SoundManager::backgroundMusic)
        .Field("bgmAudio", &SoundManager::bgmAudio)
        .Field("trackIndex", &SoundManager::trackIndex)
        .Field("lastIndex", &SoundManager::lastIndex)
        .Method("SetVolume", &SoundManager::SetVolume)
        .Method("StartMusic", &SoundManager::StartMusic)
        .Method("PlayMusicTrack", &SoundManager::PlayMusicTrack)
        .Method("NewRandomTrack", &SoundManager::NewRandomTrack);
}

void SoundManager::Awake() {
    instance = this;
    if (auto* own = GetComponent<AudioSource>()) audioSource = own;
    SetVolume();
}

void SoundManager::Start() {
    // The two other starting points belong to the race manager's countdown.
    if (musicStart == MusicStart::Immediate) StartMusic();
}

// Tests run many engines one after another: a destroyed manager must not be found by the next.
void SoundManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void SoundManager::Update() {
    AudioSource* music = bgmAudio.get();
    if (!music || backgroundMusic.empty()) return;
    // A paused music source is held on purpose; only a finished track moves on.
    if (!music->isPlaying() && !music->isPaused()) {
        if (playMode == PlayMode::Random) {
            NewRandomTrack();
        } else {
            trackIndex += 1;
            if (trackIndex < 0 || static_cast<size_t>(trackIndex) >= backgroundMusic.size()) trackIndex = 0;
            PlayMusicTrack(trackIndex);
        }
    }
    music->SetVolume(musicVolume);
}

void SoundManager::SetVolume() {
    AudioListener::SetVolume(AudioSettings::MasterVolume());
    AudioSettings::ApplyGroupVolumes();
}

void SoundManager::StartMusic() {
    if (backgroundMusic.empty()) return;
    // Starting twice restarts the music on the same source instead of laying a second one over it.
    if (!bgmAudio) bgmAudio = GameObject::Create("Background Music")->AddComponent<AudioSource>();
    AudioSource* music = bgmAudio.get();
    music->loop = backgroundMusic.size() == 1;
    music->spatialBlend = 0;
    music->outputGroup = AudioGroup::Music;  // the music slider's, not the effects'
    music->SetVolume(musicVolume);
    if (playMode == PlayMode::Random) {
        PlayMusicTrack(Random::Range(0, static_cast<int>(backgroundMusic.size())));
    } else {
        trackIndex = 0;
        PlayMusicTrack(0);
    }
}

void SoundManager::PlayMusicTrack(int index) {
    AudioSource* music = bgmAudio.get();
    if (!music) return;
    if (index < 0 || static_cast<size_t>(index) >= backgroundMusic.size()) {
        if (!warnedMissingTrack_)
            Log::Warning("SoundManager: there is no music track " + std::to_string(index) + " to play");
        warnedMissingTrack_ = true;
        return;
    }
    lastIndex = index;
    AudioClip* clip = backgroundMusic[static_cast<size_t>(index)].get();
    if (!clip) {
        // An empty entry is skipped: the next frame finds the music stopped and moves on.
        if (!warnedMissingTrack_)
            Log::Warning("SoundManager: music track " + std::to_string(index) + " has no clip");
        warnedMissingTrack_ = true;
        return;
    }
    music->SetClip(clip);
    music->Play();
}

void SoundManager::NewRandomTrack() {
    const int count = static_cast<int>(backgroundMusic.size());
    if (count == 0) return;
    if (count == 1) {
        PlayMusicTrack(0);
        return;
    }
    // One draw among the other tracks: the same odds as drawing until the track differs, in bounded time.
    int pick = Random::Range(0, count - 1);
    if (lastIndex >= 0 && lastIndex < count && pick >= lastIndex) ++pick;
    PlayMusicTrack(pick);
}

AudioSource* SoundManager::CueSource() {
    if (audioSource) return audioSource.get();
    if (!warnedNoSource_) {
        const std::string owner = gameObject() ? gameObject()->name : std::string();
        Log::Warning("SoundManager on \"" + owner +
                     "\" has no AudioSource: its cues and named sounds stay silent");
    }
    warnedNoSource_ = true;
    return nullptr;
}

void SoundManager::PlayDefaultSound(AudioClip* clip) {
    // A cue the scene leaves empty is simply not played.
    if (!clip) return;
    AudioSource* source = CueSource();
    if (!source) return;
    source->spatialBlend = 0;
    source->PlayOneShot(clip);
}

void SoundManager::PlaySound(const std::string& name, bool sound2D) {
    AudioSource* source = CueSource();
    if (!source) return;
    source->spatialBlend = sound2D ? 0.0f : 1.0f;
    for (const AdditionalGameSounds& entry : additionalGameSounds)
        if (entry.soundName == name && entry.sound) source->PlayOneShot(entry.sound.get());
}

void SoundManager::PlaySoundAtLocation(const std::string& name, Vector3 position) {
    if (audioSource) audioSource->spatialBlend = 1;
    for (const AdditionalGameSounds& entry : additionalGameSounds)
        if (entry.soundName == name && entry.sound) AudioSource::PlayClipAtPoint(entry.sound.get(), position);
}

void SoundManager::PlayClip(AudioClip* clip, const Vector3& position, float volume, float minDistance) {
    // An empty slot in a clip list is not worth a message per crash.
    if (!clip) return;
    AudioSource* source = AudioSource::PlayClipAtPoint(clip, position, volume);
    if (!source) return;
    source->spatialBlend = 1;
    source->minDistance = minDistance;
}

}  // namespace nl
