#include "platform/audio/audio_clip.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"

namespace nl {

namespace {

uint32_t U32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

float AudioClip::length() const {
    if (frequency <= 0 || samples <= 0) return 0;
    return static_cast<float>(static_cast<double>(samples) / frequency);
}

std::unique_ptr<AudioClip> AudioClip::Create(std::string name, int samples, int channels, int frequency) {
    if (samples < 0 || channels < 1 || frequency < 1) {
        Log::Error("AudioClip::Create(\"" + name + "\"): needs samples >= 0, channels >= 1 and frequency >= 1 (got " +
                   std::to_string(samples) + ", " + std::to_string(channels) + ", " + std::to_string(frequency) + ")");
        return nullptr;
    }
    auto clip = std::make_unique<AudioClip>();
    clip->name = std::move(name);
    clip->samples = samples;
    clip->channels = channels;
    clip->frequency = frequency;
    clip->data.assign(static_cast<size_t>(samples) * static_cast<size_t>(channels), 0.0f);
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::FromWav(std::string_view bytes, std::string& error) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
        error = "not a WAVE file (no RIFF/WAVE header)";
        return nullptr;
    }
    bool haveFormat = false;
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    size_t pos = 12;
    while (pos + 8 <= size) {
        const unsigned char* chunk = b + pos;
        const uint32_t chunkSize = U32(chunk + 4);
        const size_t body = pos + 8;
        const bool isData = std::memcmp(chunk, "data", 4) == 0;
        if (chunkSize > size - body) {
            error = "the \"" + std::string(reinterpret_cast<const char*>(chunk), 4) + "\" chunk runs past the end of the file";
            return nullptr;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16) {
                error = "the format chunk is too short";
                return nullptr;
            }
            format = U16(b + body);
            channels = U16(b + body + 2);
            rate = U32(b + body + 4);
            blockAlign = U16(b + body + 12);
            bits = U16(b + body + 14);
            if (format == kFormatExtensible) {
                // The real format is the first two bytes of the sub-format GUID.
                if (chunkSize < 26) {
                    error = "the extensible format chunk is too short";
                    return nullptr;
                }
                format = U16(b + body + 24);
            }
            haveFormat = true;
        } else if (isData) {
            if (!haveFormat) {
                error = "the data chunk comes before any format chunk";
                return nullptr;
            }
            const bool pcm = format == kFormatPcm && (bits == 8 || bits == 16);
            const bool flt = format == kFormatFloat && bits == 32;
            if (!pcm && !flt) {
                error = "unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) +
                        " bits (PCM 8 or 16 bit and 32-bit float are supported)";
                return nullptr;
            }
            if (channels < 1 || rate < 1) {
                error = "the format chunk declares " + std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz";
                return nullptr;
            }
            const size_t bytesPerSample = bits / 8;
            if (blockAlign != bytesPerSample * channels) {
                error = "the block size " + std::to_string(blockAlign) + " does not match " + std::to_string(channels) +
                        " channels of " + std::to_string(bits) + " bits";
                return nullptr;
            }
            const size_t frames = chunkSize / blockAlign;
            if (frames > static_cast<size_t>(INT32_MAX)) {
                error = "too many samples";
                return nullptr;
            }
            auto clip = std::make_unique<AudioClip>();
            clip->channels = channels;
            clip->frequency = static_cast<int>(rate);
            clip->samples = static_cast<int>(frames);
            clip->data.resize(frames * channels);
            const unsigned char* s = b + body;
            for (size_t i = 0; i < clip->data.size(); ++i, s += bytesPerSample) {
                float v;
                if (bits == 8) {
                    v = (static_cast<int>(s[0]) - 128) / 128.0f;
                } else if (bits == 16) {
                    v = static_cast<int16_t>(U16(s)) / 32768.0f;
                } else {
                    uint32_t u = U32(s);
                    std::memcpy(&v, &u, 4);
                    // A NaN or an overloaded sample would poison any mixer downstream.
                    if (!std::isfinite(v)) v = 0;
                    v = v < -1 ? -1 : (v > 1 ? 1 : v);
                }
                clip->data[i] = v;
            }
            return clip;
        }
        pos = body + chunkSize + (chunkSize & 1);  // chunks are padded to an even size
    }
    error = haveFormat ? "no data chunk" : "no format chunk";
    return nullptr;
}

std::unique_ptr<AudioClip> AssetLoader<AudioClip>::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return nullptr;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto clip = AudioClip::FromWav(bytes, error);
    if (!clip) error = "broken WAVE file: " + error;
    return clip;
}

}  // namespace nl
