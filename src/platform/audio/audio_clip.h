// A sound: its format and, when it came from a file or was filled in code, its samples. Loaded from
// the resources folder, kept by Resources: RIFF/WAVE files (PCM 8 and 16 bit, 32-bit float) and, when a
// path has no .wav, Ogg Vorbis files. A short Ogg file is decoded whole at load; a long one (music) is
// a streamed clip: only its format and length are read, and the device decodes it while it plays.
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
    // The Ogg Vorbis file a streamed clip plays from; empty for a clip whose samples are in `data`.
    std::filesystem::path streamFile;

    // Ogg files longer than this are streamed rather than decoded at load.
    static constexpr float kStreamAboveSeconds = 10;  ///< s

    bool streamed() const { return !streamFile.empty(); }

    float length() const;  ///< s, samples / frequency; 0 for a clip without a valid frequency

    // A silent clip made in code (tests, generated sounds). Refuses (nullptr and a logged error naming
    // the clip) a negative length, no channel or a non-positive frequency.
    static std::unique_ptr<AudioClip> Create(std::string name, int samples, int channels, int frequency);

    // Parses a whole WAVE file held in memory; on failure returns nullptr and says what is wrong.
    static std::unique_ptr<AudioClip> FromWav(std::string_view bytes, std::string& error);

    // Opens an Ogg Vorbis file: decoded into `data` when it lasts at most `streamAboveSeconds`, else a
    // streamed clip. On failure returns nullptr and says what is wrong.
    static std::unique_ptr<AudioClip> FromOgg(const std::filesystem::path& file, std::string& error,
                                              float streamAboveSeconds = kStreamAboveSeconds);
};

template <>
struct AssetLoader<AudioClip> {
    static constexpr std::string_view kExtension = ".wav";
    static constexpr std::string_view kFallbackExtension = ".ogg";  // looked for when there is no .wav
    static std::unique_ptr<AudioClip> Load(const std::filesystem::path& file, std::string& error);
};

}  // namespace nl
