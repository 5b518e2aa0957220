// The sound card, through OpenAL Soft (the library is used only in openal_audio_device.cpp).
//
// The game chooses its device once at start-up: OpenSoundOutput() opens the system's default output and,
// when there is none (no sound card, no sound server), logs one message and hands back the null device,
// so the game goes on silently. Tests open the loopback form, which mixes into memory on request instead
// of playing, and read the samples back.
#pragma once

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
};

class OpenAlAudioDevice;

// The OpenAL device, or nullptr with the reason in `error` (no device, no context, no loopback support).
std::unique_ptr<OpenAlAudioDevice> CreateOpenAlAudioDevice(const OpenAlOptions& options, std::string& error);

// The system's sound output, or (one logged message) the null device when it cannot be opened.
std::unique_ptr<AudioDevice> OpenSoundOutput();

}  // namespace nl
