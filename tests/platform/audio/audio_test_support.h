// Shared by the sound tests: the committed Ogg fixtures and simple measures of a signal.
#pragma once

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace nl::audiotest {

// A file of tests/fixtures/audio/: tone_12s.ogg (mono, 22050 Hz, a 300 to 900 Hz sweep at half
// volume), stereo_1s.ogg (22050 Hz, 440 Hz on the left, 660 Hz on the right).
inline std::filesystem::path Fixture(const std::string& name) {
    return std::filesystem::path(NITROLAP_TEST_FIXTURES) / "audio" / name;
}

// Sign changes of one channel of interleaved samples: twice the frequency of a plain tone per second.
inline int ZeroCrossings(const std::vector<float>& samples, int channels, int channel, size_t from = 0,
                         size_t frames = static_cast<size_t>(-1)) {
    int count = 0;
    bool havePrev = false, prevPositive = false;
    const size_t total = samples.size() / static_cast<size_t>(channels);
    for (size_t f = from; f < total && f - from < frames; ++f) {
        const float v = samples[f * channels + channel];
        if (v == 0) continue;
        const bool positive = v > 0;
        if (havePrev && positive != prevPositive) ++count;
        prevPositive = positive;
        havePrev = true;
    }
    return count;
}

// Root mean square of one channel.
inline double Rms(const std::vector<float>& samples, int channels, int channel) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = static_cast<size_t>(channel); i < samples.size(); i += static_cast<size_t>(channels), ++n)
        sum += static_cast<double>(samples[i]) * samples[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

}  // namespace nl::audiotest
