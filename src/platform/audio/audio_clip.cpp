/*
 * Turns WAVE and Ogg Vorbis files into interleaved float samples between -1 and 1. The loader
 * chooses the reader by file extension: FromWav walks the chunks of bytes already in memory, while
 * FromOgg works on the file itself and either decodes it whole or, above a length limit, only
 * records its path for streaming. In a clip, samples counts per channel, so decoded data holds
 * samples times channels values. Both readers return nullptr with a reason in error, which the
 * loader prefixes with the kind of file.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

// The decoder itself is in the stb library; only its declarations are wanted here.
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

#include "platform/core/log.h"

namespace nl {

namespace {

// Reads little-endian bytes one at a time, so neither alignment nor the machine's byte order
// matters: 44 AC 00 00 in hex gives 44100. The top byte is cast before its shift because as an int
// it would overflow from 128 upwards.
uint32_t U32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Groups the decoder's codes by what they mean for the file; a code not listed keeps its number in
// the text.
std::string VorbisError(int code) {
    switch (code) {
        case VORBIS_file_open_failure:
            return "cannot be opened";
        case VORBIS_need_more_data:
        case VORBIS_unexpected_eof:
            return "the file ends too early (truncated?)";
        case VORBIS_missing_capture_pattern:
        case VORBIS_invalid_first_page:
            return "not an Ogg file (no Ogg page at the start)";
        case VORBIS_invalid_setup:
        case VORBIS_invalid_stream:
        case VORBIS_invalid_stream_structure_version:
        case VORBIS_continued_packet_flag_invalid:
        case VORBIS_incorrect_stream_serial_number:
        case VORBIS_bad_packet_type:
            return "not a valid Vorbis stream";
        case VORBIS_too_many_channels:
            return "too many channels";
        case VORBIS_feature_not_supported:
            return "uses a Vorbis feature that is not supported";
        case VORBIS_outofmem:
            return "out of memory while decoding";
        case VORBIS_ogg_skeleton_not_supported:
            return "an Ogg skeleton stream is not supported";
        default:
            return "cannot be decoded (error " + std::to_string(code) + ")";
    }
}

// The decoder plays a cut-off file up to its last whole page without a word, so the end is checked
// here: the file must end exactly at the end of an Ogg page that carries the end-of-stream mark.
std::string OggEndProblem(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return "cannot be read";
    const std::streamoff size = in.tellg();
    if (size <= 0) return "the file is empty";
    // The largest possible Ogg page: a 27-byte header, a table of 255 segment sizes and 255
    // segments of 255 bytes, 65307 bytes in all. A tail of that length is sure to contain the
    // whole last page.
    constexpr std::streamoff kMaxPage = 27 + 255 + 255 * 255;
    const std::streamoff start = size > kMaxPage ? size - kMaxPage : 0;
    std::string tail(static_cast<size_t>(size - start), '\0');
    in.seekg(start);
    if (!in.read(tail.data(), static_cast<std::streamsize>(tail.size()))) return "cannot be read";
    const auto* b = reinterpret_cast<const unsigned char*>(tail.data());
    const size_t n = tail.size();
    // Searches backwards for a page header whose page ends exactly at the end of the file. The
    // letters "OggS" may also occur by chance inside audio data, and such a match is passed over
    // when its sizes do not add up.
    for (size_t p = n; p-- > 0;) {
        // The length is tested first, which keeps the comparison and the reads of the fixed header
        // inside the buffer.
        if (p + 27 > n || std::memcmp(b + p, "OggS", 4) != 0) continue;
        const size_t segments = b[p + 26];
        if (p + 27 + segments > n) continue;
        size_t body = 0;
        // The body is the sum of the segment sizes: two segments of 255 and 10 bytes make a page
        // of 27 + 2 + 265 = 294 bytes.
        for (size_t i = 0; i < segments; ++i) body += b[p + 27 + i];
        if (p + 27 + segments + body != n) continue;
        // Bit 0x04 of the header's flag byte marks the last page of a stream.
        if (!(b[p + 5] & 0x04)) return "the stream stops without its end mark (truncated?)";
        return {};
    }
    return "the file ends inside an Ogg page (truncated?)";
}

}  // namespace

float AudioClip::length() const {
    // A clip that was never filled in has length 0 instead of dividing by zero.
    if (frequency <= 0 || samples <= 0) return 0;
    // Divided as double, because a float cannot hold every large sample count exactly.
    return static_cast<float>(static_cast<double>(samples) / frequency);
}

std::unique_ptr<AudioClip> AudioClip::Create(std::string name, int samples, int channels, int frequency) {
    // Zero samples are allowed and give an empty clip of length 0.
    if (samples < 0 || channels < 1 || frequency < 1) {
        Log::Error("AudioClip::Create(\"" + name +
                   "\"): needs samples >= 0, channels >= 1 and frequency >= 1 (got " +
                   std::to_string(samples) + ", " + std::to_string(channels) + ", " +
                   std::to_string(frequency) + ")");
        return nullptr;
    }
    auto clip = std::make_unique<AudioClip>();
    clip->name = std::move(name);
    clip->samples = samples;
    clip->channels = channels;
    clip->frequency = frequency;
    // The clip starts as silence, with room for every channel of each sample.
    clip->data.assign(static_cast<size_t>(samples) * static_cast<size_t>(channels), 0.0f);
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::FromWav(std::string_view bytes, std::string& error) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    // The 12 bytes are "RIFF", a size and "WAVE". That size is not consulted; the chunks are
    // checked against the real number of bytes instead.
    if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
        error = "not a WAVE file (no RIFF/WAVE header)";
        return nullptr;
    }
    bool haveFormat = false;
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    size_t pos = 12;
    // A chunk needs 8 bytes for its name and size, so a shorter remainder at the end is ignored.
    while (pos + 8 <= size) {
        const unsigned char* chunk = b + pos;
        const uint32_t chunkSize = U32(chunk + 4);
        const size_t body = pos + 8;
        const bool isData = std::memcmp(chunk, "data", 4) == 0;
        // Compared by subtraction, which cannot wrap because body is at most size here; adding
        // chunkSize to body could wrap where size_t has 32 bits.
        if (chunkSize > size - body) {
            error = "the \"" + std::string(reinterpret_cast<const char*>(chunk), 4) +
                    "\" chunk runs past the end of the file";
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
            // Tested after an extensible format has been replaced by its real one, so both ways of
            // declaring a format meet the same limits.
            const bool pcm = format == kFormatPcm && (bits == 8 || bits == 16);
            const bool flt = format == kFormatFloat && bits == 32;
            if (!pcm && !flt) {
                error = "unsupported sample format " + std::to_string(format) + " with " +
                        std::to_string(bits) + " bits (PCM 8 or 16 bit and 32-bit float are supported)";
                return nullptr;
            }
            // A frequency is kept as an int: a rate past its range would read back negative.
            if (channels < 1 || rate < 1 || rate > static_cast<uint32_t>(INT32_MAX)) {
                error = "the format chunk declares " + std::to_string(channels) + " channels at " +
                        std::to_string(rate) + " Hz";
                return nullptr;
            }
            const size_t bytesPerSample = bits / 8;
            // Stereo at 16 bits must declare blocks of 4 bytes. As both factors are at least 1,
            // this also rules out a zero block size before the division below.
            if (blockAlign != bytesPerSample * channels) {
                error = "the block size " + std::to_string(blockAlign) + " does not match " +
                        std::to_string(channels) + " channels of " + std::to_string(bits) + " bits";
                return nullptr;
            }
            // Incomplete samples at the end are dropped: 10 bytes in blocks of 4 give 2 frames.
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
                    // 8-bit samples are unsigned around 128: 0 becomes -1, 128 becomes 0 and 255
                    // becomes about 0.992.
                    v = (static_cast<int>(s[0]) - 128) / 128.0f;
                } else if (bits == 16) {
                    // 16-bit samples are signed, so -32768 becomes -1 and 32767 ends just below 1.
                    v = static_cast<int16_t>(U16(s)) / 32768.0f;
                } else {
                    uint32_t u = U32(s);
                    // Copies the bit pattern into the float; a cast would convert the number
                    // instead.
                    std::memcpy(&v, &u, 4);
                    // A NaN or an overloaded sample would poison any mixer downstream.
                    if (!std::isfinite(v)) v = 0;
                    v = v < -1 ? -1 : (v > 1 ? 1 : v);
                }
                clip->data[i] = v;
            }
            // The first data chunk completes the clip, and whatever follows it is not read.
            return clip;
        }
        // A chunk of 5 bytes is followed by one byte of padding, so the position moves on by 6.
        pos = body + chunkSize + (chunkSize & 1);  // chunks are padded to an even size
    }
    error = haveFormat ? "no data chunk" : "no format chunk";
    return nullptr;
}

std::unique_ptr<AudioClip> AudioClip::FromOgg(const std::filesystem::path& file, std::string& error,
                                              float streamAboveSeconds) {
    std::error_code ec;
    // Catches an empty file before the decoder sees it, for a clearer message. When the size
    // cannot be read, the decoder's own error is reported instead.
    if (std::filesystem::file_size(file, ec) == 0 && !ec) {
        error = "the file is empty";
        return nullptr;
    }
    int code = 0;
    stb_vorbis* v = stb_vorbis_open_filename(file.c_str(), &code, nullptr);
    if (!v) {
        error = VorbisError(code);
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    const unsigned int frames = stb_vorbis_stream_length_in_samples(v);
    // Closes the decoder as well as setting the error, so every failure after opening has to leave
    // through here, and v must not be used afterwards.
    auto fail = [&](std::string why) -> std::unique_ptr<AudioClip> {
        stb_vorbis_close(v);
        error = std::move(why);
        return nullptr;
    };
    if (info.channels < 1 || info.sample_rate < 1)
        return fail("the stream declares " + std::to_string(info.channels) + " channels at " +
                    std::to_string(info.sample_rate) + " Hz");
    if (frames == 0) return fail("no audio in the stream (empty or truncated)");
    if (std::string end = OggEndProblem(file); !end.empty()) return fail(std::move(end));
    if (frames > static_cast<unsigned int>(INT32_MAX)) return fail("too many samples");

    auto clip = std::make_unique<AudioClip>();
    clip->channels = info.channels;
    clip->frequency = static_cast<int>(info.sample_rate);
    clip->samples = static_cast<int>(frames);
    // A clip exactly at the limit is still decoded. A longer one keeps its sample count, channels
    // and frequency but has empty data, so a reader has to look at streamFile before using the
    // samples.
    if (static_cast<double>(frames) / info.sample_rate > streamAboveSeconds) {
        clip->streamFile = file;
        stb_vorbis_close(v);
        return clip;
    }
    clip->data.resize(static_cast<size_t>(frames) * info.channels);
    size_t done = 0;
    while (done < frames) {
        // The decoder takes its room in floats but returns samples per channel, hence the factor
        // in the offset and none in done. The cap of 1048576 floats per call, 524288 stereo
        // samples, keeps the count within an int.
        const int got = stb_vorbis_get_samples_float_interleaved(
            v, info.channels, clip->data.data() + done * info.channels,
            static_cast<int>(std::min<size_t>((frames - done) * info.channels, 1 << 20)));
        // Zero means that nothing more can be decoded; what came before it is kept.
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    // The decoder's error is read while building the message, before fail closes the decoder.
    if (done == 0) return fail("no audio could be decoded (" + VorbisError(stb_vorbis_get_error(v)) + ")");
    stb_vorbis_close(v);
    // A stream cut short mid-page decodes a little less than its last page promised.
    clip->samples = static_cast<int>(done);
    clip->data.resize(done * info.channels);
    // Vorbis is lossy, so decoded peaks can overshoot the range; they are clipped as in FromWav.
    for (float& s : clip->data) {
        if (!std::isfinite(s)) s = 0;
        s = s < -1 ? -1 : (s > 1 ? 1 : s);
    }
    return clip;
}

std::unique_ptr<AudioClip> AssetLoader<AudioClip>::Load(const std::filesystem::path& file,
                                                        std::string& error) {
    // The extension alone decides: any other file is read as WAVE, and FromWav then rejects it if
    // the header is wrong.
    if (file.extension() == kFallbackExtension) {
        // No limit is passed, so the default for streaming from the declaration applies.
        auto clip = AudioClip::FromOgg(file, error);
        if (!clip) error = "broken Ogg Vorbis file: " + error;
        return clip;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return nullptr;
    }
    // Reads the whole file into memory, since FromWav needs all the bytes at once; the samples are
    // then a separate copy.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto clip = AudioClip::FromWav(bytes, error);
    if (!clip) error = "broken WAVE file: " + error;
    return clip;
}

}  // namespace nl
