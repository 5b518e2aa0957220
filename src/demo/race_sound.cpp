/*
 * Mixes a race's sound in memory and saves it as a 16-bit stereo wave file. Start hands a loopback
 * device to the engine and keeps a plain pointer to it, through which AfterFrame pulls the sound
 * due for each step and appends it to the samples. Write then puts a 44-byte header before those
 * samples and changes no state.
 */
#include "demo/race_sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/audio/openal_audio_device.h"

namespace nl {

RaceSoundRecorder::RaceSoundRecorder() = default;
RaceSoundRecorder::~RaceSoundRecorder() = default;

bool RaceSoundRecorder::Start(Engine& engine, std::string& error) {
    OpenAlOptions options;
    options.loopback = true;
    options.loopbackFrequency = kFrequency;
    std::unique_ptr<OpenAlAudioDevice> device = CreateOpenAlAudioDevice(options, error);
    if (!device) return false;
    device_ = device.get();
    SetAudioDevice(engine, std::move(device));
    return true;
}

void RaceSoundRecorder::AfterFrame(double seconds) {
    if (!device_ || !(seconds > 0)) return;
    // The fraction of a frame stays owed: 0.0167 s makes 736.47, so 736 are mixed now and 0.47
    // waits for the next call.
    owed_ += seconds * kFrequency;
    const int frames = static_cast<int>(owed_);
    if (frames <= 0) return;
    owed_ -= frames;
    scratch_.resize(static_cast<size_t>(frames) * 2);
    if (!device_->RenderLoopback(scratch_.data(), frames)) return;
    for (float v : scratch_) {
        // NaN or infinity becomes silence, since it would spoil the peak and has no 16-bit value.
        if (!std::isfinite(v)) v = 0;
        peak_ = std::max(peak_, std::fabs(v));
        samples_.push_back(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
    }
}

namespace {
// Low byte first: 44100 (0xAC44) becomes 44 AC 00 00.
void PutU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
}  // namespace

bool RaceSoundRecorder::Write(const std::string& file, std::string& error) const {
    // A wave file's sizes are 32-bit: over six hours of stereo at 44.1 kHz.
    const uint64_t dataBytes = static_cast<uint64_t>(samples_.size()) * 2;
    // The RIFF size field also counts the 36 header bytes that follow it.
    if (dataBytes > 0xFFFFFFFFull - 36) {
        error = "the race's sound is too long for a wave file";
        return false;
    }
    std::string header;
    header += "RIFF";
    PutU32(header, static_cast<uint32_t>(36 + dataBytes));
    header += "WAVEfmt ";
    PutU32(header, 16);
    PutU16(header, 1);  // PCM
    PutU16(header, 2);  // stereo
    PutU32(header, kFrequency);
    PutU32(header, kFrequency * 4);
    PutU16(header, 4);
    PutU16(header, 16);
    header += "data";
    PutU32(header, static_cast<uint32_t>(dataBytes));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out.write(header.data(), static_cast<std::streamsize>(header.size()));
    // Wave samples are little-endian whatever the host is.
    std::string body(dataBytes, '\0');
    for (size_t i = 0; i < samples_.size(); ++i) {
        const auto u = static_cast<uint16_t>(samples_[i]);
        body[2 * i] = static_cast<char>(u & 0xFF);
        body[2 * i + 1] = static_cast<char>(u >> 8);
    }
    if (out) out.write(body.data(), static_cast<std::streamsize>(body.size()));
    out.close();
    // Stream errors stick and closing flushes, so this one check covers the opening, both writes
    // and the flush.
    if (!out) {
        error = "cannot write the sound file " + file + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace nl
