// `nitrolap race --headless --sound FILE.wav`: what the player would have heard, mixed by the real
// sound device into memory (no sound card needed) one game frame at a time, and written as a 16-bit
// stereo wave file when the race ends. It is how a change to the sounds is listened to without playing
// a race by hand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nl {

class Engine;
class OpenAlAudioDevice;

class RaceSoundRecorder {
  public:
    static constexpr int kFrequency = 44100;  ///< Hz

    RaceSoundRecorder();
    ~RaceSoundRecorder();
    RaceSoundRecorder(const RaceSoundRecorder&) = delete;
    RaceSoundRecorder& operator=(const RaceSoundRecorder&) = delete;

    // Installs the mixing device on the race's engine before its first frame. False with the reason
    // when the sound library cannot mix into memory.
    bool Start(Engine& engine, std::string& error);
    // Mixes `seconds` of sound after a game frame (frames are carried over, so 20 ms frames add up to
    // exactly the race's length).
    void AfterFrame(double seconds);
    // Writes what was mixed. False with the reason when the file cannot be written.
    bool Write(const std::string& file, std::string& error) const;

    double seconds() const { return static_cast<double>(samples_.size() / 2) / kFrequency; }
    // The loudest sample mixed, 0..1 (a mix over 1 is clipped in the file).
    float peak() const { return peak_; }

  private:
    OpenAlAudioDevice* device_ = nullptr;  // owned by the engine once installed
    double owed_ = 0;                      // frames due but not yet mixed
    std::vector<float> scratch_;
    std::vector<int16_t> samples_;  // interleaved left, right
    float peak_ = 0;
};

}  // namespace nl
