// The sound card's device, mixed through OpenAL Soft's loopback output and checked on the samples it
// produces: pitch, panning and distance, the volume chain, streamed music, broken files, and which sounds
// keep a voice when there are more sounds than voices.
#include "platform/audio/openal_audio_device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_test_support.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_test_support.h"
#include "platform/scene/transform.h"

namespace nl {
namespace {

using audiotest::Rms;
using audiotest::ZeroCrossings;

constexpr int kLoopbackRate = 44100;
constexpr float kGameFrame = 1.0f / 60;
constexpr int kLoopbackFramesPerGameFrame = kLoopbackRate / 60;

// A rising saw wave, the raw shape of an engine note.
std::unique_ptr<AudioClip> SawClip(const std::string& name, float hz, float seconds,
                                   int rate = kLoopbackRate) {
    auto clip = AudioClip::Create(name, static_cast<int>(seconds * rate), 1, rate);
    for (int i = 0; i < clip->samples; ++i) {
        const double phase = std::fmod(static_cast<double>(i) * hz / rate, 1.0);
        clip->data[static_cast<size_t>(i)] = static_cast<float>(0.8 * (2 * phase - 1));
    }
    return clip;
}

// The longest run of exact zeros in one channel.
size_t LongestZeroRun(const std::vector<float>& mix, int channel) {
    size_t best = 0, run = 0;
    for (size_t i = static_cast<size_t>(channel); i < mix.size(); i += 2) {
        run = mix[i] == 0 ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

float PeakOf(const std::vector<float>& mix) {
    float p = 0;
    for (float v : mix) p = std::max(p, std::fabs(v));
    return p;
}

class OpenAlDeviceTest : public scenetest::SceneTest {
  protected:
    void SetUp() override {
        saw_ = SawClip("Engine", 110, 1);
        ears_ = GameObject::Create("Ears")->AddComponent<AudioListener>();
    }
    void TearDown() override {
        SceneTest::TearDown();
        saw_.reset();
        clips_.clear();
    }

    OpenAlAudioDevice& Open(OpenAlOptions options = {}) {
        options.loopback = true;
        options.loopbackFrequency = kLoopbackRate;
        std::string error;
        auto device = CreateOpenAlAudioDevice(options, error);
        if (!device) {
            ADD_FAILURE() << error;
            std::abort();
        }
        OpenAlAudioDevice& raw = *device;
        SetAudioDevice(engine(), std::move(device));
        return raw;
    }
    OpenAlAudioDevice& device() { return dynamic_cast<OpenAlAudioDevice&>(Audio()); }

    AudioSource* Source(const std::string& name, AudioClip* clip, Vector3 position = {}, float blend = 0) {
        auto* s = GameObject::Create(name)->AddComponent<AudioSource>();
        s->transform()->SetPosition(position);
        s->SetClip(clip);
        s->loop = true;
        s->spatialBlend = blend;
        return s;
    }

    // Game frames of 1/60 s, each followed by mixing the same stretch of sound; returns the last
    // `seconds` of stereo samples.
    std::vector<float> Mix(float seconds) {
        std::vector<float> out;
        const int frames = static_cast<int>(std::lround(seconds / kGameFrame));
        out.resize(static_cast<size_t>(frames) * kLoopbackFramesPerGameFrame * 2);
        for (int f = 0; f < frames; ++f) {
            Frame(kGameFrame);
            EXPECT_TRUE(
                device().RenderLoopback(out.data() + static_cast<size_t>(f) * kLoopbackFramesPerGameFrame * 2,
                                        kLoopbackFramesPerGameFrame));
        }
        return out;
    }

    std::unique_ptr<AudioClip> saw_;
    std::vector<std::unique_ptr<AudioClip>> clips_;
    AudioListener* ears_ = nullptr;
};

TEST_F(OpenAlDeviceTest, AHigherPitchGivesAHigherNoteFrameByFrame) {
    Open();
    AudioSource* engineSound = Source("Car", saw_.get());
    engineSound->Play();
    float crossings[3];
    const float pitches[] = {0.7f, 1.4f, 2.1f};
    for (int i = 0; i < 3; ++i) {
        engineSound->pitch = pitches[i];
        Mix(kGameFrame);  // the new pitch reaches the card with this frame
        crossings[i] = static_cast<float>(ZeroCrossings(Mix(0.5f), 2, 0)) / 0.5f;
    }
    // A saw crosses zero twice a cycle: 110 Hz at pitch 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(crossings[i], 2 * 110 * pitches[i], 2 * 110 * pitches[i] * 0.05f) << i;
}

TEST_F(OpenAlDeviceTest, PositionedSoundsPanWithTheListenerAndFadeWithDistance) {
    Open();
    struct Case {
        const char* what;
        Vector3 position;
        float listenerYaw;
        float blend;
        int louder;  // 0 left, 1 right, -1 even
    };
    const Case cases[] = {
        {"to the right", {5, 0, 0}, 0, 1, 1},
        {"to the left", {-5, 0, 0}, 0, 1, 0},
        {"straight ahead", {0, 0, 5}, 0, 1, -1},
        {"to the right of a listener turned round", {5, 0, 0}, 180, 1, 0},
        {"to the right, heard as plain stereo", {5, 0, 0}, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ears_->transform()->SetEulerAngles({0, c.listenerYaw, 0});
        AudioSource* s = Source("Car", saw_.get(), c.position, c.blend);
        s->Play();
        Mix(kGameFrame);
        const auto mix = Mix(0.2f);
        const double left = Rms(mix, 2, 0), right = Rms(mix, 2, 1);
        ASSERT_GT(left + right, 0.01);
        if (c.louder < 0)
            EXPECT_NEAR(left / right, 1.0, 0.05);
        else if (c.louder == 1)
            EXPECT_GT(right, left * 1.5);
        else
            EXPECT_GT(left, right * 1.5);
        Destroy(s->gameObject());
    }
    ears_->transform()->SetEulerAngles({0, 0, 0});

    // Half positioned is half way: less to one side than fully positioned, and less attenuated.
    double rightOverLeft[3], level3[3];
    const float blends[] = {0, 0.5f, 1};
    for (int i = 0; i < 3; ++i) {
        AudioSource* s = Source("Car", saw_.get(), {10, 0, 0}, blends[i]);
        s->Play();
        Mix(kGameFrame);
        const auto mix = Mix(0.2f);
        rightOverLeft[i] = Rms(mix, 2, 1) / Rms(mix, 2, 0);
        level3[i] = Rms(mix, 2, 0) + Rms(mix, 2, 1);
        Destroy(s->gameObject());
    }
    EXPECT_GT(rightOverLeft[1], rightOverLeft[0] * 1.1);
    EXPECT_LT(rightOverLeft[1], rightOverLeft[2] / 1.1);
    EXPECT_LT(level3[1], level3[0]);
    EXPECT_GT(level3[1], level3[2]);

    // minDistance / distance between the two distances, nothing more beyond maxDistance.
    double level[4];
    const float distances[] = {2, 8, 40, 80};
    for (int i = 0; i < 4; ++i) {
        AudioSource* s = Source("Car", saw_.get(), {0, 0, distances[i]}, 1);
        s->minDistance = 1;
        s->maxDistance = 40;
        s->Play();
        Mix(kGameFrame);
        const auto mix = Mix(0.2f);
        level[i] = Rms(mix, 2, 0) + Rms(mix, 2, 1);
        Destroy(s->gameObject());
    }
    EXPECT_NEAR(level[0] / level[1], 4.0, 0.2);
    EXPECT_NEAR(level[0] / level[2], 20.0, 1.0);
    EXPECT_NEAR(level[2] / level[3], 1.0, 0.02);
}

TEST_F(OpenAlDeviceTest, WhatIsHeardIsMasterTimesGroupTimesSourceVolume) {
    Open();
    AudioSource* effect = Source("Car", saw_.get());
    effect->Play();
    Mix(kGameFrame);
    const double reference = Rms(Mix(0.2f), 2, 0);
    ASSERT_GT(reference, 0.05);
    effect->Stop();

    struct Case {
        const char* what;
        float master, effects, music, source;
        AudioGroup group;
        double expected;  // × the reference
    };
    const Case cases[] = {
        {"master 0 is silence", 0, 1, 1, 1, AudioGroup::Effects, 0},
        {"master × source", 0.5f, 1, 1, 0.5f, AudioGroup::Effects, 0.25},
        {"the effects group", 1, 0.5f, 0, 1, AudioGroup::Effects, 0.5},
        {"the music group", 0.5f, 0, 0.5f, 1, AudioGroup::Music, 0.25},
        {"music muted, effects play", 1, 1, 0, 1, AudioGroup::Music, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Audio().SetVolume(c.master);
        Audio().SetGroupVolume(AudioGroup::Effects, c.effects);
        Audio().SetGroupVolume(AudioGroup::Music, c.music);
        effect->outputGroup = c.group;
        effect->SetVolume(c.source);
        effect->Play();
        Mix(kGameFrame);
        const auto mix = Mix(0.2f);
        if (c.expected == 0)
            EXPECT_EQ(PeakOf(mix), 0.0f);
        else
            EXPECT_NEAR(Rms(mix, 2, 0) / reference, c.expected, 0.02);
        effect->Stop();
    }
}

TEST_F(OpenAlDeviceTest, APausedRaceIsSilentAndSoundsComeBackOnResume) {
    Open();
    AudioSource* music = Source("Music", saw_.get());
    music->outputGroup = AudioGroup::Music;
    AudioSource* car = Source("Car", saw_.get(), {2, 0, 3}, 1);
    music->Play();
    car->Play();
    car->PlayOneShot(saw_.get());
    Mix(kGameFrame);
    ASSERT_GT(PeakOf(Mix(0.1f)), 0.05f);

    // What pausing a race does: time stands still and the listener hears nothing.
    const float before = AudioListener::volume();
    Time::SetTimeScale(0);
    AudioListener::SetVolume(0);
    Mix(kGameFrame);
    EXPECT_EQ(PeakOf(Mix(0.5f)), 0.0f);

    Time::SetTimeScale(1);
    AudioListener::SetVolume(before);
    Mix(kGameFrame);
    EXPECT_GT(PeakOf(Mix(0.1f)), 0.05f);
    EXPECT_TRUE(device().HasVoice(*music));
    EXPECT_TRUE(device().HasVoice(*car));
}

TEST_F(OpenAlDeviceTest, StreamedMusicPlaysOnPastItsBufferQueueWithoutAGap) {
    OpenAlOptions options;
    options.streamBufferCount = 3;
    options.streamBufferFrames = 1024;  // 0.14 s of the 22 kHz files queued at a time
    Open(options);
    struct Case {
        const char* what;
        const char* file;
        bool loop;
        float seconds;
    };
    const Case cases[] = {
        {"a long file played through its first seconds", "tone_12s.ogg", false, 1.5f},
        {"a one-second stereo file looped twice over", "stereo_1s.ogg", true, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // Streamed whatever its length, so the short file loops through the stream too.
        auto clip = AudioClip::FromOgg(audiotest::Fixture(c.file), error, 0);
        ASSERT_NE(clip, nullptr) << error;
        ASSERT_TRUE(clip->streamed());
        AudioSource* music = Source("Background Music", clip.get());
        music->outputGroup = AudioGroup::Music;
        music->loop = c.loop;
        music->Play();
        Mix(3 * kGameFrame);  // the encoder's own lead-in
        const auto mix = Mix(c.seconds);
        for (int ch = 0; ch < 2; ++ch) EXPECT_LT(LongestZeroRun(mix, ch), 16u) << "channel " << ch;
        if (c.loop) {
            // Left and right stay the two tones they were recorded as.
            EXPECT_NEAR(ZeroCrossings(mix, 2, 0) / c.seconds, 880, 40);
            EXPECT_NEAR(ZeroCrossings(mix, 2, 1) / c.seconds, 1320, 60);
            EXPECT_TRUE(music->isPlaying());
        }
        Destroy(music->gameObject());
        Mix(kGameFrame);
        clips_.push_back(std::move(clip));
    }
}

TEST_F(OpenAlDeviceTest, AClipFileGoneBadIsOneMessageAndTheRestPlaysOn) {
    Open();
    const std::filesystem::path folder = assets() / "music";
    std::filesystem::create_directories(folder);
    const std::string good = scenetest::ReadText(audiotest::Fixture("tone_12s.ogg"));
    struct Case {
        const char* what;
        std::string after;  // what the file holds when it comes to playing; empty: no file
        const char* message;
    };
    const Case cases[] = {
        {"deleted", "", "cannot be opened"},
        {"overwritten", "not a sound at all", "not Ogg Vorbis"},
    };
    AudioSource* car = Source("Car", saw_.get());
    car->Play();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = folder / (std::string(c.what) + ".ogg");
        {
            std::ofstream out(file, std::ios::binary);
            out << good;
        }
        std::string error;
        auto clip = AudioClip::FromOgg(file, error);
        ASSERT_NE(clip, nullptr) << error;
        ASSERT_TRUE(clip->streamed());
        std::filesystem::remove(file);
        if (!c.after.empty()) {
            std::ofstream out(file, std::ios::binary);
            out << c.after;
        }
        LogCapture log;
        AudioSource* music = Source("Background Music", clip.get());
        music->Play();
        Mix(0.3f);
        music->Stop();
        music->Play();  // a second try of the same clip says nothing new
        const auto mix = Mix(0.3f);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u);
        EXPECT_TRUE(log.Contains(LogLevel::Error, file.string()));
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.message));
        EXPECT_TRUE(device().HasVoice(*car));
        EXPECT_GT(Rms(mix, 2, 0), 0.05) << "the engine still sounds";
        Destroy(music->gameObject());
        clips_.push_back(std::move(clip));
    }
}

TEST_F(OpenAlDeviceTest, WithMoreSoundsThanVoicesTheImportantOnesKeepTheirs) {
    OpenAlOptions options;
    options.maxSources = 3;
    OpenAlAudioDevice& dev = Open(options);
    ASSERT_EQ(dev.voiceCount(), 3);

    AudioSource* music = Source("Music", saw_.get());
    music->outputGroup = AudioGroup::Music;
    music->SetVolume(0.05f);  // quiet, but music all the same
    std::vector<AudioSource*> cars;
    for (float z : {2.0f, 4.0f, 8.0f, 16.0f}) cars.push_back(Source("Car", saw_.get(), {0, 0, z}, 1));
    // A skid loop at volume 0 runs all the time and is closest of all, but silence needs no voice.
    AudioSource* skid = Source("Skid", saw_.get(), {0, 0, 0.5f}, 1);
    skid->SetVolume(0);
    skid->Play();
    music->Play();
    for (AudioSource* c : cars) c->Play();
    Mix(kGameFrame);
    EXPECT_FALSE(dev.HasVoice(*skid));
    auto voiced = [&] {
        std::vector<int> v;
        for (size_t i = 0; i < cars.size(); ++i)
            if (cars[i] && dev.HasVoice(*cars[i])) v.push_back(static_cast<int>(i));
        return v;
    };
    EXPECT_TRUE(dev.HasVoice(*music));
    EXPECT_EQ(voiced(), (std::vector<int>{0, 1}));
    EXPECT_EQ(dev.soundCount(), 6);

    // The far car comes up close and takes the voice of the one now furthest among the heard.
    cars[3]->transform()->SetPosition({0, 0, 1});
    Mix(kGameFrame);
    EXPECT_EQ(voiced(), (std::vector<int>{0, 3}));

    // A priority outranks loudness.
    cars[2]->priority = 0;
    Mix(kGameFrame);
    EXPECT_TRUE(dev.HasVoice(*music));
    EXPECT_EQ(voiced(), (std::vector<int>{2, 3}));

    // A destroyed source gives its voice back; its events never reach a dead object.
    Destroy(cars[3]->gameObject());  // at the end of this frame; the voice is handed on the next
    cars[3] = nullptr;
    Mix(2 * kGameFrame);
    EXPECT_EQ(voiced(), (std::vector<int>{0, 2}));
    EXPECT_EQ(dev.voicesInUse(), 3);
    // A clip destroyed under a playing source: its sounds go, nothing crashes.
    cars[0]->SetClip(nullptr);
    saw_.reset();
    Mix(kGameFrame);
    EXPECT_EQ(dev.voicesInUse(), 0);
    EXPECT_EQ(PeakOf(Mix(0.1f)), 0.0f);
}

// Run in a fresh process: OpenAL reads its driver list once per process.
TEST(OpenSoundOutputDeathTest, WithoutASoundOutputTheGameRunsSilentWithOneMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no-such-output", 1);
            LogCapture log(true);
            auto device = OpenSoundOutput();
            const bool silent = dynamic_cast<NullAudioDevice*>(device.get()) != nullptr;
            std::exit(silent && log.size() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "No sound output \\(.*\\): the game runs silent");
}

TEST(OpenSoundOutputDeathTest, OpensOpenAlWhenThereIsAnOutput) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // OpenAL's own null output is an output like any other for the library.
            setenv("ALSOFT_DRIVERS", "null", 1);
            LogCapture log;
            auto device = OpenSoundOutput();
            auto* openal = dynamic_cast<OpenAlAudioDevice*>(device.get());
            float samples[2];
            // A sound card is not mixed on request.
            const bool ok =
                openal && openal->voiceCount() > 0 && log.size() == 0 && !openal->RenderLoopback(samples, 1);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace nl
