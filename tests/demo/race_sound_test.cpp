/*
 * Runs the same short seeded race with and without a sound file and compares the two. The silent
 * run's JSON is the reference: the recorded run must print exactly the same text, and the WAV it
 * leaves is read back and measured against the race time in that JSON. A second test hands over
 * file names that cannot work and expects exit code 2 with nothing on the output stream.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "demo/headless_race.h"
#include "platform/audio/audio_clip.h"

namespace nl {
namespace {

HeadlessRaceOptions ShortRace() {
    HeadlessRaceOptions o;
    o.laps = 1;
    o.opponents = 1;
    // A fixed seed lets two runs be compared as text, and the JSON form lets the test parse
    // raceSeconds.
    o.seed = 5;
    o.json = true;
    o.progress = false;
    return o;
}

std::filesystem::path TempWav(const std::string& stem) {
    // The process id keeps test processes that run at the same time off each other's file, as in
    // stem-1234.wav.
    return std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(getpid()) + ".wav");
}

// Mixing what the player hears into a file is a listener, not a participant: the race is the same race,
// and the file holds the whole of it, with sound in it.
TEST(RaceSoundTest, TheRecordedRaceIsTheSameRaceAndTheFileHoldsAllOfItAudibly) {
    std::ostringstream silentOut, silentErr;
    ASSERT_EQ(RunHeadlessRace(ShortRace(), silentOut, silentErr), 0) << silentErr.str();

    HeadlessRaceOptions o = ShortRace();
    const std::filesystem::path file = TempWav("nitrolap-race-sound");
    o.soundFile = file.string();
    std::ostringstream out, err;
    ASSERT_EQ(RunHeadlessRace(o, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), silentOut.str()) << "the sound changed the race";
    EXPECT_NE(err.str().find("wrote " + file.string()), std::string::npos) << err.str();

    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The bytes are in memory by now, so the file goes before the checks below can end the test
    // early.
    std::filesystem::remove(file);
    std::string error;
    auto clip = AudioClip::FromWav(bytes, error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels, 2);
    const double raceSeconds = nlohmann::json::parse(out.str())["raceSeconds"].get<double>();
    EXPECT_NEAR(clip->length(), raceSeconds, 0.01);

    // Engines idle on the grid and rev away after the start: every second of the race is heard.
    const int second = clip->frequency * 2;
    // The samples of both channels alternate, so one second is frequency * 2 values: 88200 at
    // 44100 Hz. A last part shorter than a second is not measured.
    int quietSeconds = 0;
    for (size_t start = 0; start + second <= clip->data.size(); start += static_cast<size_t>(second)) {
        double sum = 0;
        for (size_t i = start; i < start + static_cast<size_t>(second); ++i) sum += clip->data[i] * clip->data[i];
        if (std::sqrt(sum / second) < 0.01) ++quietSeconds;  // -40 dBFS
    }
    EXPECT_EQ(quietSeconds, 0);
}

TEST(RaceSoundTest, ASoundFileThatCannotBeWrittenIsRefusedBeforeTheRace) {
    struct Case {
        std::string file;
        std::string said;
    } cases[] = {
        {"race.mp3", "--sound needs the name of a .wav file"},
        {"/no/such/folder/race.wav", "the folder /no/such/folder does not exist"},
        {std::filesystem::temp_directory_path().string() + "/", "--sound needs the name of a .wav file"},
    };
    // The third name ends in a slash, so it names a folder and has no file name to carry the .wav
    // ending.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        HeadlessRaceOptions o = ShortRace();
        o.soundFile = c.file;
        std::ostringstream out, err;
        EXPECT_EQ(RunHeadlessRace(o, out, err), 2);
        EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "") << "no race is run";
    }
}

}  // namespace
}  // namespace nl
