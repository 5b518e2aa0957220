/*
 * Keeps the volumes in the key-value store and passes changes on to the audio device. Getters go
 * through Stored, which repairs whatever value it finds, and setters go through Put, which decides
 * whether a new value is accepted before the device hears of it.
 */
#include "effects/audio_settings.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_device.h"
#include "platform/storage/key_value_store.h"

namespace nl {

namespace {

float Stored(std::string_view key) {
    if (!Store::HasKey(key)) return 1;
    const float v = Store::GetFloat(key, 1.0f);
    // NaN is tested first because std::clamp would hand it back unchanged; a stored 1.7 reads as
    // 1.
    return std::isnan(v) ? 1.0f : std::clamp(v, 0.0f, 1.0f);
}

// False for NaN, which leaves the setting as it was.
bool Put(std::string_view key, float& value) {
    if (std::isnan(value)) return false;
    // Written back through the reference, so the setter sends the device the number that was
    // stored: 1.5 becomes 1 in both.
    value = std::clamp(value, 0.0f, 1.0f);
    Store::SetFloat(key, value);
    return true;
}

}  // namespace

float AudioSettings::MasterVolume() {
    return Stored(kMasterVolumeKey);
}
float AudioSettings::MusicVolume() {
    return Stored(kMusicVolumeKey);
}
float AudioSettings::EffectsVolume() {
    return Stored(kEffectsVolumeKey);
}

void AudioSettings::SetMasterVolume(float value) {
    if (Put(kMasterVolumeKey, value)) Audio().SetVolume(value);
}

void AudioSettings::SetMusicVolume(float value) {
    if (Put(kMusicVolumeKey, value)) Audio().SetGroupVolume(AudioGroup::Music, value);
}

void AudioSettings::SetEffectsVolume(float value) {
    if (Put(kEffectsVolumeKey, value)) Audio().SetGroupVolume(AudioGroup::Effects, value);
}

void AudioSettings::ApplyGroupVolumes() {
    AudioDevice& device = Audio();
    device.SetGroupVolume(AudioGroup::Music, MusicVolume());
    device.SetGroupVolume(AudioGroup::Effects, EffectsVolume());
}

}  // namespace nl
