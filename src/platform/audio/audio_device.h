// The sound output of one engine. Sources tell the device what starts, stops and plays once; the
// device owns the global (listener) volume and the group volumes. The null device hears nothing and
// keeps a record of what it was asked to play, so game rules about sound are testable headless; the
// sound card's device is in openal_audio_device.h.
//
// Ownership: each engine owns its device (an owned service of the engine), created on first use by
// Audio() and destroyed after the engine's last object, so a later engine never inherits an old
// engine's device or volume. A windowed game installs a real device with SetAudioDevice before the
// first scene loads.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/scene/engine.h"

namespace nl {

class AudioSource;
class AudioClip;
class Engine;

// Which volume slider a source answers to, besides the master volume.
enum class AudioGroup : int32_t { Effects = 0, Music = 1 };

struct AudioEvent {
    enum class Kind { Play, Stop, Pause, UnPause, OneShot, OneShotEnd, End };
    Kind kind = Kind::Play;
    uint64_t source = 0;  // instance id of the AudioSource
    std::string clip;     // the clip's name ("" for none)
    float volume = 1;     // the source's volume (× the one-shot's scale) at the time of the event
    float pitch = 1;
    Vector3 position;  // the source's world position at the time of the event
};

class AudioDevice : public EngineService {
  public:
    ~AudioDevice() override = default;

    // The global volume of what the listener hears, 0..1; NaN is refused (keeps the old value).
    float volume() const { return volume_; }
    void SetVolume(float value);

    // The volume of one output group, 0..1 (1 until set); NaN is refused. What a source plays at is
    // master volume × its group's volume × its own volume.
    float groupVolume(AudioGroup group) const;
    void SetGroupVolume(AudioGroup group, float value);

    // Called by AudioSource. `clip` is never null.
    virtual void OnEvent(AudioEvent::Kind kind, const AudioSource& source, const AudioClip* clip,
                         float volumeScale);

  private:
    float volume_ = 1;
    float groupVolumes_[2] = {1, 1};
};

// Records every event, keeping the newest kMaxEvents so a long headless run does not grow without end.
class NullAudioDevice final : public AudioDevice {
  public:
    static constexpr size_t kMaxEvents = 4096;

    void OnEvent(AudioEvent::Kind kind, const AudioSource& source, const AudioClip* clip,
                 float volumeScale) override;

    const std::deque<AudioEvent>& events() const { return events_; }
    uint64_t eventCount() const { return total_; }  // every event ever, including dropped ones
    // How many events of this kind are still recorded (optionally only for one clip name).
    size_t Count(AudioEvent::Kind kind, std::string_view clip = {}) const;
    void ClearEvents() { events_.clear(); }

  private:
    std::deque<AudioEvent> events_;
    uint64_t total_ = 0;
};

// The current engine's device; a NullAudioDevice unless another was installed.
AudioDevice& Audio();
AudioDevice& Audio(Engine& engine);
// Replaces the engine's device (nullptr: back to a fresh null device). The master and group volumes
// carry over; the device is ticked with the engine's frames (it syncs its voices in Render).
void SetAudioDevice(Engine& engine, std::unique_ptr<AudioDevice> device);

}  // namespace nl
