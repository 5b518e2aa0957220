// The sound card, through OpenAL Soft (the library is used only in openal_audio_device.cpp).
//
// The game chooses its device once at start-up: OpenSoundOutput() opens the system's default output and,
// when there is none (no sound card, no sound server), logs one message and hands back the null device,
// so the game goes on silently. Tests open the loopback form, which mixes into memory on request instead
// of playing, and read the samples back.
//
// How sources are heard:
// - Every playing clip and every one-shot is a sound of its own; the device gives sounds to a fixed pool
//   of voices once per game frame (in Render, after every object has moved). When more sounds want to
//   play than there are voices, music goes first, then lower AudioSource::priority, then the louder at
//   the listener; a sound without a voice is silent and gets one back, at its current position in the
//   clip, when it wins again.
// - Positions are worked out relative to the main AudioListener's object (none: a listener at the world
//   origin looking along +z). Spatial blend 0 is plain stereo at the listener; 1 is a point in 3D whose
//   volume falls as minDistance / distance between minDistance and maxDistance; in between the sound is
//   spread out more and attenuated less.
// - Static clips go to the card once per clip. A positioned (spatial blend above 0) source plays a mono
//   mix of a stereo clip, since only mono sounds can be placed; a source picks its layout when it gets
//   its voice. Streamed clips are decoded into a short queue of buffers refilled every frame, and loop
//   by going back to the start of the file.
// - What a voice plays at: master volume (the listener) × group volume × source volume × one-shot scale.
//   Sounds quieter than -80 dB (a skid loop at volume 0, a faded nitro) take no voice.
// - The card plays in real time at the source's pitch; the source's own clock (scaled time) only says
//   where a sound starts when it gets a voice, so a paused game's sounds play on, unheard at listener
//   volume 0, and SetTime on a playing source is heard from its next start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"

namespace nl {

struct OpenAlOptions {
    // Mix into memory (ALC_SOFT_loopback) instead of a sound card; samples come from RenderLoopback.
    bool loopback = false;
    int loopbackFrequency = 44100;  ///< Hz, stereo float samples
    // Hardware voices asked for; more sounds than voices steal the least important one.
    int maxSources = 32;
    // The queue a streamed clip plays through: this many buffers of streamBufferFrames each.
    int streamBufferCount = 4;
    int streamBufferFrames = 8192;  ///< sample frames per buffer (8192 is 0.19 s at 44.1 kHz)
};

class OpenAlAudioDevice final : public AudioDevice {
  public:
    ~OpenAlAudioDevice() override;
    OpenAlAudioDevice(const OpenAlAudioDevice&) = delete;
    OpenAlAudioDevice& operator=(const OpenAlAudioDevice&) = delete;

    void OnEvent(AudioEvent::Kind kind, const AudioSource& source, const AudioClip* clip,
                 float volumeScale) override;
    // The frame's sync: listener, voices, positions, volumes, pitches, stream refills.
    void Render() override;

    // Loopback devices only: mixes `frames` stereo frames (2 × frames floats, left first) into `out`.
    // False (and nothing written) on a device that plays to a sound card.
    bool RenderLoopback(float* out, int frames);

    const std::string& deviceName() const;
    int voiceCount() const;   // voices the card gave us
    int voicesInUse() const;  // voices playing a sound now
    int soundCount() const;   // sounds the device knows of, with or without a voice
    // Whether the source's own clip (not a one-shot) has a voice at the moment.
    bool HasVoice(const AudioSource& source) const;

  private:
    struct Impl;
    explicit OpenAlAudioDevice(std::unique_ptr<Impl> impl);
    friend std::unique_ptr<OpenAlAudioDevice> CreateOpenAlAudioDevice(const OpenAlOptions&, std::string&);
    std::unique_ptr<Impl> impl_;
};

// The OpenAL device, or nullptr with the reason in `error` (no device, no context, no loopback support).
std::unique_ptr<OpenAlAudioDevice> CreateOpenAlAudioDevice(const OpenAlOptions& options, std::string& error);

// The system's sound output, or (one logged message) the null device when it cannot be opened.
std::unique_ptr<AudioDevice> OpenSoundOutput();

}  // namespace nl
