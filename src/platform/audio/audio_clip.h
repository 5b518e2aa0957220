// A sound: its format and, when it came from a file or was filled in code, its samples. Loaded from
// RIFF/WAVE files of the resources folder (PCM 8 and 16 bit, 32-bit float), kept by Resources.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/asset_ref.h"

namespace nl {

class AudioClip final : public Object {
public:
    std::string name;
    int channels = 1;
    int frequency = 44100;  ///< Hz, samples per second per channel
    int samples = 0;        // sample frames per channel
    // Interleaved samples in -1..1 (channels × samples values), or empty for a clip without data.
    std::vector<float> data;

    float length() const;  ///< s, samples / frequency; 0 for a clip without a valid frequency

    // A silent clip made in code (tests, generated sounds). Refuses (nullptr and a logged error naming
    // the clip) a negative length, no channel or a non-positive frequency.
    static std::unique_ptr<AudioClip> Create(std::string name, int samples, int channels, int frequency);

    // Parses a whole WAVE file held in memory; on failure returns nullptr and says what is wrong.
    static std::unique_ptr<AudioClip> FromWav(std::string_view bytes, std::string& error);
};

template <>
struct AssetLoader<AudioClip> {
    static constexpr std::string_view kExtension = ".wav";
    static std::unique_ptr<AudioClip> Load(const std::filesystem::path& file, std::string& error);
};

}  // namespace nl
