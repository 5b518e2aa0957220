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
    if (std::isnan(value)) return;
    volume_ = std::clamp(value, 0.0f, 1.0f);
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
    if (events_.size() >= kMaxEvents) events_.pop_front();
    events_.push_back(std::move(e));
    ++total_;
}

size_t NullAudioDevice::Count(AudioEvent::Kind kind, std::string_view clip) const {
    return static_cast<size_t>(std::count_if(events_.begin(), events_.end(), [&](const AudioEvent& e) {
        return e.kind == kind && (clip.empty() || e.clip == clip);
    }));
}

namespace {

// The engine has no audio member, so each engine's device hangs off a hidden object of that engine:
// the object belongs to no scene (nothing finds or updates it) and dies with the engine, which tells
// us that an entry whose object reads empty belongs to an engine that is gone, even if a new engine
// now lives at the same address.
struct DeviceEntry {
    Engine* engine = nullptr;
    Ref<GameObject> anchor;
    std::unique_ptr<AudioDevice> device;
};

std::vector<DeviceEntry>& Entries() {
    static std::vector<DeviceEntry> entries;
    return entries;
}

DeviceEntry& EntryFor(Engine& engine) {
    auto& entries = Entries();
    std::erase_if(entries, [](const DeviceEntry& e) { return !e.anchor; });
    for (auto& e : entries)
        if (e.engine == &engine) return e;
    DeviceEntry e;
    e.engine = &engine;
    e.anchor = engine.NewObject("(audio device)", nullptr);
    e.device = std::make_unique<NullAudioDevice>();
    entries.push_back(std::move(e));
    return entries.back();
}

}  // namespace

AudioDevice& Audio(Engine& engine) { return *EntryFor(engine).device; }

AudioDevice& Audio() { return Audio(Engine::Current()); }

void SetAudioDevice(Engine& engine, std::unique_ptr<AudioDevice> device) {
    DeviceEntry& e = EntryFor(engine);
    if (!device) device = std::make_unique<NullAudioDevice>();
    device->SetVolume(e.device->volume());
    e.device = std::move(device);
}

}  // namespace nl
