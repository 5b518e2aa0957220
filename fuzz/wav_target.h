// WAVE files as the clip reader gets them: the whole file in memory. Promises checked: a refusal says
// what is wrong; a clip that is read has a format (channels, a positive rate), exactly channels × samples
// values, and every value a finite number in -1..1, as the sound device expects them.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/audio/audio_clip.h"
#include "platform/scene/engine.h"

namespace nl::fuzz {

// One input; a broken promise goes to Broken().
inline void FuzzWav([[maybe_unused]] Engine& engine, const uint8_t* data, size_t size) {
    std::string error;
    auto clip = AudioClip::FromWav(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!clip) {
        Expect(!error.empty(), "a refused WAVE file comes with a reason");
        return;
    }
    Expect(clip->channels >= 1 && clip->frequency >= 1 && clip->samples >= 0,
           "a clip that is read has channels and a positive rate");
    Expect(clip->data.size() == static_cast<size_t>(clip->samples) * static_cast<size_t>(clip->channels),
           "a clip holds channels x samples values");
    Expect(std::isfinite(clip->length()), "a clip's length is finite");
    for (size_t i = 0; i < clip->data.size(); ++i) {
        const float v = clip->data[i];
        if (!(v >= -1.0f && v <= 1.0f))
            Broken("every sample is a finite number in -1..1",
                   "sample " + std::to_string(i) + " is " + std::to_string(v));
    }
}

}  // namespace nl::fuzz
