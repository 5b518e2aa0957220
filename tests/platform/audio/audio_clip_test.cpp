// Sound clips: WAVE files of every supported sample format, Ogg Vorbis files decoded or streamed, broken
// files, clips made in code.
#include "platform/audio/audio_clip.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/audio_test_support.h"
#include "platform/core/log.h"
#include "platform/scene/resources.h"
#include "platform/scene/scene_test_support.h"

namespace nl {
namespace {

using ::testing::HasSubstr;

// Appends the low byte first, as WAVE files require, whatever the byte order of the machine
// running the test.
void Put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Describes the file MakeWav is to write. Nothing here is checked, so a test can ask for 0
// channels, a rate of 0 or 24 bits and see how the reader reacts. The sample bytes must already be
// laid out to suit the format, the bit depth and the channel count.
struct WavSpec {
    WavSpec(uint16_t format_, uint16_t channels_, uint32_t rate_, uint16_t bits_, std::string samples_,
            bool extensible_ = false, std::string extraChunk_ = {})
        : format(format_),
          channels(channels_),
          rate(rate_),
          bits(bits_),
          samples(std::move(samples_)),
          extensible(extensible_),
          extraChunk(std::move(extraChunk_)) {}
    uint16_t format;
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    std::string samples;     // raw sample bytes
    bool extensible;         // format tag 0xFFFE with the real format in the sub-format
    std::string extraChunk;  // an odd-sized chunk before "fmt ", to exercise padding
};

// Builds a complete WAVE file in memory. Each chunk states its size before its content, so the
// format block and the body are assembled first and measured afterwards.
std::string MakeWav(const WavSpec& w) {
    std::string fmt;
    Put16(fmt, w.extensible ? 0xFFFE : w.format);
    Put16(fmt, w.channels);
    Put32(fmt, w.rate);
    // Bytes per second, then bytes per sample frame: 22050 Hz, 2 channels and 16 bits give 88200
    // and 4.
    Put32(fmt, w.rate * w.channels * w.bits / 8);
    Put16(fmt, static_cast<uint16_t>(w.channels * w.bits / 8));
    Put16(fmt, w.bits);
    if (w.extensible) {
        // The extension is 22 bytes long: 2 for the valid bits, 4 for the channel mask and 16 for
        // the sub-format, whose first two bytes hold the real format tag. With its own size field
        // it grows the format chunk from 16 to 40 bytes.
        Put16(fmt, 22);
        Put16(fmt, w.bits);
        Put32(fmt, 0);
        Put16(fmt, w.format);
        fmt += std::string(14, '\0');
    }
    std::string body = "WAVE";
    if (!w.extraChunk.empty()) {
        body += "LIST";
        Put32(body, static_cast<uint32_t>(w.extraChunk.size()));
        body += w.extraChunk;
        // Chunks start on even offsets, and the padding byte is not counted in the stated size:
        // "abc" is written with size 3 but takes 4 bytes. A reader that skipped only 3 would miss
        // "fmt ".
        if (w.extraChunk.size() & 1) body += '\0';
    }
    body += "fmt ";
    Put32(body, static_cast<uint32_t>(fmt.size()));
    body += fmt;
    body += "data";
    Put32(body, static_cast<uint32_t>(w.samples.size()));
    body += w.samples;
    std::string file = "RIFF";
    // The RIFF size covers "WAVE" and the chunks after it, but not the 8 bytes of "RIFF" and the
    // size itself.
    Put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

// Copies the bit pattern of each float instead of converting its value, so NaN and values beyond 1
// reach the reader unchanged.
std::string Floats(std::initializer_list<float> values) {
    std::string s;
    for (float f : values) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        Put32(s, u);
    }
    return s;
}

TEST(AudioClipTest, DecodesEverySupportedFormat) {
    struct Case {
        const char* what;
        WavSpec wav;
        int channels, samples;
        std::vector<float> data;
    };
    std::string pcm16;
    // The cast to unsigned keeps the bits, so -32768 is written as 0x8000. Divided by 32768, the
    // four values should read back as 0, 0.5, -1 and just under 1.
    for (int16_t v : {int16_t(0), int16_t(16384), int16_t(-32768), int16_t(32767)})
        Put16(pcm16, static_cast<uint16_t>(v));
    // In the 8-bit case the bytes 128, 0 and 192 become 0, -1 and 0.5 after subtracting 128 and
    // dividing by 128. Its string needs the explicit length because it contains a zero byte. The
    // samples field counts per channel: four 16-bit values in stereo are 2 samples, while data
    // holds all 4.
    const Case cases[] = {
        {"8-bit mono is unsigned around 128",
         {1, 1, 8000, 8, std::string("\x80\x00\xC0", 3)},
         1,
         3,
         {0, -1, 0.5f}},
        {"16-bit stereo interleaves", {1, 2, 22050, 16, pcm16}, 2, 2, {0, 0.5f, -1, 32767 / 32768.0f}},
        {"float 32 clamps overloads and NaN",
         {3, 1, 48000, 32, Floats({0.25f, 2.0f, NAN})},
         1,
         3,
         {0.25f, 1, 0}},
        {"extensible PCM with a padded chunk before it",
         {1, 1, 8000, 16, pcm16, true, "abc"},
         1,
         4,
         {0, 0.5f, -1, 32767 / 32768.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto clip = AudioClip::FromWav(MakeWav(c.wav), error);
        ASSERT_NE(clip, nullptr) << error;
        EXPECT_EQ(clip->channels, c.channels);
        EXPECT_EQ(clip->frequency, static_cast<int>(c.wav.rate));
        EXPECT_EQ(clip->samples, c.samples);
        EXPECT_FLOAT_EQ(clip->length(), static_cast<float>(c.samples) / c.wav.rate);
        ASSERT_EQ(clip->data.size(), c.data.size());
        for (size_t i = 0; i < c.data.size(); ++i)
            EXPECT_NEAR(clip->data[i], c.data[i], 1e-2f) << "sample " << i;
    }
}

TEST(AudioClipTest, BrokenFilesSayWhatIsWrong) {
    // The file is 52 bytes: 12 for the RIFF header, 8 + 16 for the format chunk, 8 for the data
    // header and 8 of samples. The broken variants below are cut or patched at offsets that follow
    // from this layout.
    std::string good = MakeWav(WavSpec{1, 1, 8000, 16, std::string(8, '\0')});
    // The data chunk still states 8 bytes, but only 5 are left.
    std::string truncated = good.substr(0, good.size() - 3);
    // Ends exactly after the format chunk, so what remains is well formed but has no sound in it.
    std::string noData = good.substr(0, 12 + 8 + 16);
    std::string dataFirst = "RIFF" + std::string(4, '\0') + "WAVEdata" + std::string(4, '\0');
    WavSpec badBlock{1, 2, 8000, 16, std::string(8, '\0')};
    std::string blockMismatch = MakeWav(badBlock);
    // The block align field sits 12 bytes into the format content, after the tag, the channels,
    // the rate and the byte rate. MakeWav wrote 4 there; the high byte stays 0.
    blockMismatch[12 + 8 + 12] = 3;  // block align 3 for two 16-bit channels
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"", "not a WAVE file"},
        {std::string("RIFF\0\0\0\0AVI LIST", 16), "not a WAVE file"},
        {truncated, "runs past the end"},
        {noData, "no data chunk"},
        {dataFirst, "before any format chunk"},
        {MakeWav(WavSpec{1, 1, 8000, 24, std::string(6, '\0')}), "unsupported sample format 1 with 24 bits"},
        {MakeWav(WavSpec{3, 1, 8000, 64, std::string(8, '\0')}), "unsupported sample format 3 with 64 bits"},
        {MakeWav(WavSpec{1, 0, 8000, 16, ""}), "0 channels"},
        {MakeWav(WavSpec{1, 1, 0, 16, ""}), "at 0 Hz"},
        {blockMismatch, "block size 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::string error;
        EXPECT_EQ(AudioClip::FromWav(c.bytes, error), nullptr);
        EXPECT_THAT(error, HasSubstr(c.message));
    }
}

TEST(AudioClipTest, CreateMakesSilenceAndRefusesImpossibleFormats) {
    // The second argument counts samples per channel, so 22050 of them at 44100 Hz last half a
    // second and need 44100 floats for two channels.
    auto clip = AudioClip::Create("Horn", 22050, 2, 44100);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name, "Horn");
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    EXPECT_EQ(clip->data.size(), 44100u);

    LogCapture log;
    // A negative length, no channels and no rate are each refused with a null result. Together
    // they must log exactly three errors.
    EXPECT_EQ(AudioClip::Create("Bad", -1, 1, 44100), nullptr);
    EXPECT_EQ(AudioClip::Create("Bad", 10, 0, 44100), nullptr);
    EXPECT_EQ(AudioClip::Create("Bad", 10, 1, 0), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 3u);
    EXPECT_TRUE(log.Contains("\"Bad\""));
}

class AudioClipResourceTest : public scenetest::SceneTest {};

TEST_F(AudioClipResourceTest, LoadsOnceFromTheResourcesFolderAndNamesTheBrokenFile) {
    // 16000 bytes are 8000 samples of 16 bits, one second at 8000 Hz.
    WriteAsset("resources/Sounds/Skid.wav", MakeWav(WavSpec{1, 1, 8000, 16, std::string(16000, '\0')}));
    // The RIFF and WAVE marks are right, but the four bytes after them are too few for a chunk
    // header.
    WriteAsset("resources/Sounds/Broken.wav", "RIFF1234WAVEjunk");
    std::string error;
    AudioClip* skid = engine().resources().Load<AudioClip>("Sounds/Skid", &error);
    ASSERT_NE(skid, nullptr) << error;
    EXPECT_EQ(skid->name, "Skid");
    EXPECT_FLOAT_EQ(skid->length(), 1.0f);
    // The same pointer must come back, so a second load shares the clip instead of decoding the
    // file again.
    EXPECT_EQ(engine().resources().Load<AudioClip>("Sounds/Skid"), skid);

    EXPECT_EQ(engine().resources().Load<AudioClip>("Sounds/Broken", &error), nullptr);
    EXPECT_THAT(error, HasSubstr("Sounds/Broken"));
    EXPECT_THAT(error, HasSubstr("broken WAVE file"));
}

TEST_F(AudioClipResourceTest, OggFilesLoadWhenThereIsNoWaveShortOnesDecodedLongOnesStreamed) {
    const std::string longOgg = scenetest::ReadText(audiotest::Fixture("tone_12s.ogg"));
    const std::string shortOgg = scenetest::ReadText(audiotest::Fixture("stereo_1s.ogg"));
    ASSERT_FALSE(longOgg.empty());
    WriteAsset("resources/Music/Race_1.ogg", longOgg);
    WriteAsset("resources/Sounds/Horn.ogg", shortOgg);
    // The two files called Both differ in rate, 8000 Hz here against 22050 Hz in the Ogg file, so
    // the frequency of the loaded clip tells which one was chosen.
    WriteAsset("resources/Sounds/Both.wav", MakeWav(WavSpec{1, 1, 8000, 16, std::string(4000, '\0')}));
    WriteAsset("resources/Sounds/Both.ogg", shortOgg);
    Resources& res = engine().resources();
    std::string error;

    AudioClip* music = res.Load<AudioClip>("Music/Race_1", &error);
    ASSERT_NE(music, nullptr) << error;
    EXPECT_EQ(music->name, "Race_1");
    EXPECT_TRUE(music->streamed());
    // A streamed clip holds no samples, only the path of its file. Its channels, rate and length
    // must still be known right after loading.
    EXPECT_TRUE(music->data.empty());
    EXPECT_EQ(music->streamFile.filename(), "Race_1.ogg");
    EXPECT_EQ(music->channels, 1);
    EXPECT_EQ(music->frequency, 22050);
    EXPECT_NEAR(music->length(), 12.0f, 0.05f);

    AudioClip* horn = res.Load<AudioClip>("Sounds/Horn", &error);
    ASSERT_NE(horn, nullptr) << error;
    EXPECT_FALSE(horn->streamed());
    EXPECT_EQ(horn->channels, 2);
    EXPECT_NEAR(horn->length(), 1.0f, 0.05f);
    ASSERT_EQ(horn->data.size(), static_cast<size_t>(horn->samples) * 2);
    // The decoded channels are the tones that went in, each on its own side.
    EXPECT_NEAR(audiotest::ZeroCrossings(horn->data, 2, 0) / horn->length(), 880, 30);
    // A tone crosses zero twice per period, so 660 Hz on the right gives 1320 crossings a second.
    // Swapped or mixed channels would miss these figures.
    EXPECT_NEAR(audiotest::ZeroCrossings(horn->data, 2, 1) / horn->length(), 1320, 30);
    // The root mean square of a sine is its peak divided by the square root of 2, here about 0.354
    // for a peak of 0.5.
    EXPECT_NEAR(audiotest::Rms(horn->data, 2, 0), 0.5 / std::sqrt(2.0), 0.05);

    AudioClip* both = res.Load<AudioClip>("Sounds/Both", &error);
    ASSERT_NE(both, nullptr) << error;
    EXPECT_EQ(both->frequency, 8000) << "the wave file wins over an Ogg file of the same name";

    EXPECT_EQ(res.Load<AudioClip>("Sounds/Nothing", &error), nullptr);
    EXPECT_THAT(error, HasSubstr("Sounds/Nothing"));
    EXPECT_THAT(error, HasSubstr(".wav or .ogg"));
}

TEST_F(AudioClipResourceTest, BrokenOggFilesAreOneMessageNamingTheResource) {
    const std::string ogg = scenetest::ReadText(audiotest::Fixture("tone_12s.ogg"));
    const std::string shortOgg = scenetest::ReadText(audiotest::Fixture("stereo_1s.ogg"));
    std::string flipped = ogg;
    flipped[5] = 0;  // the first page no longer starts the stream
    // Wipes out the "OggS" mark that every Ogg page must start with, while the rest of the file
    // stays intact.
    for (size_t i = 0; i < 8; ++i) flipped[i] = 'x';
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "empty"},
        {"text", "this is not a sound", "not an Ogg file"},
        {"no capture pattern", flipped, "not an Ogg file"},
        {"cut inside the headers", ogg.substr(0, 120), "broken Ogg Vorbis file"},
        {"cut in the middle (would have been streamed)", ogg.substr(0, ogg.size() / 2), "truncated"},
        {"cut in the middle (would have been decoded)", shortOgg.substr(0, shortOgg.size() * 3 / 4),
         "truncated"},
        {"last bytes missing", ogg.substr(0, ogg.size() - 7), "truncated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The index comes from the distance between the element and the array start, so c has to
        // stay a reference; a copy would lie outside the array. It gives each case its own
        // resource, Bad_0 to Bad_6.
        const std::string name = std::string("Sounds/Bad_") + std::to_string(&c - cases);
        WriteAsset("resources/" + name + ".ogg", c.bytes);
        // Created anew in each round so that the counts below belong to one case. No error string
        // is passed to Load here, and the failure is expected in the log.
        LogCapture log;
        EXPECT_EQ(engine().resources().Load<AudioClip>(name), nullptr);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
        // Counts entries of all levels: one error and no further warning or note beside it.
        EXPECT_EQ(log.size(), 1u);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "\"" + name + "\"")) << "names the resource";
        EXPECT_TRUE(log.Contains(LogLevel::Error, "broken Ogg Vorbis file"));
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.message)) << (log.size() ? log.entries()[0].text : "");
    }
}

}  // namespace
}  // namespace nl
