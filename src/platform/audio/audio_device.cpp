/*
 * Keeps the volume rules that each audio device shares, records events for the null device, and
 * finds or swaps the device an engine owns. Audio() installs a NullAudioDevice the first time it
 * finds none, so callers get a device without checking. SetAudioDevice goes through that same
 * lookup, so there is an old device to copy volumes from even on a first install.
 */
#include "platform/audio/audio_device.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/engine.h"
#include "platform/scene/transform.h"

namespace nl {

void AudioDevice::SetVolume(float value) {
    // std::clamp would let NaN through, because both of its comparisons are false for NaN.
    if (std::isnan(value)) return;
    volume_ = std::clamp(value, 0.0f, 1.0f);
}

float AudioDevice::groupVolume(AudioGroup group) const {
    const auto i = static_cast<size_t>(group);
    return i < std::size(groupVolumes_) ? groupVolumes_[i] : 1;
}

void AudioDevice::SetGroupVolume(AudioGroup group, float value) {
    const auto i = static_cast<size_t>(group);
    if (std::isnan(value) || i >= std::size(groupVolumes_)) return;
    groupVolumes_[i] = std::clamp(value, 0.0f, 1.0f);
}

void AudioDevice::OnEvent(AudioEvent::Kind, const AudioSource&, const AudioClip*, float) {}

void NullAudioDevice::OnEvent(AudioEvent::Kind kind, const AudioSource& source, const AudioClip* clip,
                              float volumeScale) {
    AudioEvent e;
    e.kind = kind;
    e.source = source.instanceId();
    e.clip = clip ? clip->name : std::string();
    e.volume = source.volume() * volumeScale;
    e.pitch = source.pitch;
    if (source.gameObject()) e.position = source.transform()->position();
    // Dropping the oldest first keeps the record at kMaxEvents. After 5000 events with no clearing
    // it holds 4096 while total_ reads 5000.
    if (events_.size() >= kMaxEvents) events_.pop_front();
    events_.push_back(std::move(e));
    ++total_;
}

size_t NullAudioDevice::Count(AudioEvent::Kind kind, std::string_view clip) const {
    return static_cast<size_t>(std::count_if(events_.begin(), events_.end(), [&](const AudioEvent& e) {
        return e.kind == kind && (clip.empty() || e.clip == clip);
    }));
}

// Each engine owns its device, so a new engine never hears an old one and the device outlives every
// source that may still report to it.
AudioDevice& Audio(Engine& engine) {
    if (auto* device = engine.FindOwnedService<AudioDevice>()) return *device;
    return engine.SetOwnedService<AudioDevice>(std::make_unique<NullAudioDevice>());
}

AudioDevice& Audio() {
    return Audio(Engine::Current());
}

void SetAudioDevice(Engine& engine, std::unique_ptr<AudioDevice> device) {
    AudioDevice& old = Audio(engine);
    if (!device) device = std::make_unique<NullAudioDevice>();
    // The volumes are read before the old device is removed from the engine below.
    device->SetVolume(old.volume());
    for (AudioGroup g : {AudioGroup::Effects, AudioGroup::Music})
        device->SetGroupVolume(g, old.groupVolume(g));
    engine.RemoveService(&old);
    // The pointer is taken before the move, which leaves `device` empty.
    AudioDevice* raw = device.get();
    engine.SetOwnedService<AudioDevice>(std::move(device));
    engine.AddService(raw);
}

}  // namespace nl
