// Sound sources over the null device: playback time, looping, pausing, one-shots, temporary sources,
// the global volume per engine and sources loaded from scene files.
#include "platform/audio/audio_source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/audio/audio_device.h"
#include "platform/audio/audio_listener.h"
#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/scene_test_support.h"
#include "platform/scene/transform.h"

namespace nl {
namespace {

using Kind = AudioEvent::Kind;

// Gives each test two silent clips of known length and access to the events its device recorded.
// Sources keep pointing at these clips, so the fixture owns them and they must outlive the engine.
class AudioSourceTest : public scenetest::SceneTest {
  protected:
    void SetUp() override {
        clip_ = AudioClip::Create("Engine", 44100, 1, 44100);  // one second
        blip_ = AudioClip::Create("Blip", 4410, 1, 44100);     // a tenth of a second
    }
    void TearDown() override {
        SceneTest::TearDown();  // the engine goes before the clips its sources point at
        clip_.reset();
        blip_.reset();
    }
    AudioSource* MakeSource(bool loop = false) {
        auto* s = GameObject::Create("Car")->AddComponent<AudioSource>();
        s->SetClip(clip_.get());
        s->loop = loop;
        return s;
    }
    // The cast to a reference throws if the engine uses some other device, so a wrong setup fails
    // at once instead of yielding empty counts.
    NullAudioDevice& device() { return dynamic_cast<NullAudioDevice&>(Audio()); }

    std::unique_ptr<AudioClip> clip_, blip_;
};

TEST_F(AudioSourceTest, PlaybackAdvancesWithScaledTimeAndPitchAndStopsAtTheEnd) {
    struct Case {
        const char* what;
        float pitch, timeScale, seconds;
        bool playing;
        float time;
    };
    // The expected position is seconds times time scale times pitch on a one-second clip. At pitch
    // 2, 0.6 s would reach 1.2, past the end, so the source has stopped and its time is back at 0.
    // At a negative pitch it neither moves nor stops.
    const Case cases[] = {
        {"half way", 1, 1, 0.5f, true, 0.5f},
        {"double pitch reaches the end in half the time", 2, 1, 0.6f, false, 0},
        {"half pitch", 0.5f, 1, 1.0f, true, 0.5f},
        {"slow motion slows the sound", 1, 0.5f, 1.0f, true, 0.5f},
        {"a paused game holds it", 1, 0, 1.0f, true, 0},
        {"negative pitch holds it", -1, 1, 1.0f, true, 0},
        {"past the end", 1, 1, 1.2f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new engine: the time scale and the recorded events would otherwise
        // carry over into the next one.
        ResetEngine();
        AudioSource* s = MakeSource();
        s->pitch = c.pitch;
        Time::SetTimeScale(c.timeScale);
        s->Play();
        EXPECT_TRUE(s->isPlaying());
        Simulate(c.seconds);
        EXPECT_EQ(s->isPlaying(), c.playing);
        // The tolerance is slightly more than one game frame of 20 ms, since the position moves in
        // whole frames.
        EXPECT_NEAR(s->time(), c.time, 0.021f);
        EXPECT_EQ(device().Count(Kind::End), c.playing ? 0u : 1u);
    }
}

TEST_F(AudioSourceTest, LoopingWrapsAndPauseKeepsThePosition) {
    AudioSource* s = MakeSource(true);
    s->Play();
    // Two and a half passes through the one-second clip leave the position at 0.5.
    Simulate(2.5f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.5f, 0.021f);

    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(s->isPaused());
    Simulate(1.0f);
    EXPECT_NEAR(s->time(), 0.5f, 0.021f);
    s->UnPause();
    // The second spent paused must not count: 0.5 plus 0.2 gives 0.7.
    Simulate(0.2f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.7f, 0.021f);

    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0);
    // One Play event in total, so neither wrapping around nor resuming may be reported as a new
    // start.
    EXPECT_EQ(device().Count(Kind::Play), 1u);
    EXPECT_EQ(device().Count(Kind::Pause), 1u);
    EXPECT_EQ(device().Count(Kind::UnPause), 1u);
    EXPECT_EQ(device().Count(Kind::Stop), 1u);
}

TEST_F(AudioSourceTest, OneShotsPlayOverTheClipWithoutTouchingIt) {
    AudioSource* s = MakeSource();
    s->SetVolume(0.5f);
    // The volume of a one-shot is multiplied by that of its source: 0.5 times 0.5 is the 0.25
    // found in the first recorded event.
    s->PlayOneShot(blip_.get(), 0.5f);
    s->PlayOneShot(blip_.get());
    // One-shots are counted apart from the main clip, so the source does not report itself as
    // playing.
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->oneShotCount(), 2);
    ASSERT_EQ(device().Count(Kind::OneShot, "Blip"), 2u);
    EXPECT_FLOAT_EQ(device().events()[0].volume, 0.25f);
    // Twice the length of the blip, enough for both one-shots to end and drop out of the count.
    Simulate(0.2f);
    EXPECT_EQ(s->oneShotCount(), 0);
    EXPECT_EQ(device().Count(Kind::OneShotEnd, "Blip"), 2u);

    LogCapture log;
    s->PlayOneShot(nullptr);
    s->SetClip(nullptr);
    s->Play();
    // Three calls, two warnings in all: a missing clip is reported, not treated as fatal.
    EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, VolumeIsClampedAndMuteAndTheListenerScaleWhatIsHeard) {
    AudioSource* s = MakeSource();
    // Pairs of the value set and the value expected. The range is 0 to 1, and NaN becomes 0.
    const float sets[][2] = {{0.4f, 0.4f}, {1.5f, 1}, {-2, 0}, {NAN, 0}};
    for (const auto& v : sets) {
        s->SetVolume(v[0]);
        EXPECT_EQ(s->volume(), v[1]) << "set " << v[0];
    }
    s->SetVolume(0.8f);
    AudioListener::SetVolume(0.5f);
    EXPECT_FLOAT_EQ(s->effectiveVolume(), 0.4f);
    // The listener's volume is limited to 1 as well. Without that limit the source would be made
    // louder than its own setting.
    AudioListener::SetVolume(3);
    EXPECT_EQ(AudioListener::volume(), 1);
    s->mute = true;
    EXPECT_EQ(s->effectiveVolume(), 0);

    // Each engine has its own device: a fresh one starts at full volume with nothing recorded.
    AudioListener::SetVolume(0);
    // Puts an event into the old device, so the count of 0 after the reset shows that the new
    // engine did not inherit it. The source belongs to the old engine and is not used again.
    s->Play();
    ResetEngine();
    EXPECT_EQ(AudioListener::volume(), 1);
    EXPECT_EQ(device().eventCount(), 0u);
}

TEST_F(AudioSourceTest, PlayClipAtPointLeavesATemporaryObjectThatGoesWhenTheClipEnds) {
    AudioSource* s = AudioSource::PlayClipAtPoint(clip_.get(), Vector3(3, 0, 4), 0.7f);
    ASSERT_NE(s, nullptr);
    // This reference tests false once its object is destroyed, which lets the test watch the
    // object disappear. A plain pointer could not show that.
    Ref<GameObject> go = s->gameObject();
    EXPECT_EQ(go->name, "One shot audio");
    EXPECT_TRUE(ApproxEqual(go->transform()->position(), Vector3(3, 0, 4)));
    EXPECT_EQ(s->spatialBlend, 1);
    EXPECT_FLOAT_EQ(s->volume(), 0.7f);
    EXPECT_TRUE(s->isPlaying());
    // After 0.9 s the one-second clip is still running and the object must exist; 0.2 s later it
    // has ended and the object must be gone.
    Simulate(0.9f);
    EXPECT_TRUE(go);
    Simulate(0.2f);
    EXPECT_FALSE(go);

    LogCapture log;
    EXPECT_EQ(AudioSource::PlayClipAtPoint(nullptr, Vector3(), 1), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "without a clip"));
}

TEST_F(AudioSourceTest, DisablingStopsAndEnablingPlaysOnAwake) {
    AudioSource* s = MakeSource(true);
    s->playOnAwake = true;
    // The source was already enabled when playOnAwake was set, so it has to be switched off and on
    // again for the flag to take effect.
    s->SetEnabled(false);
    s->SetEnabled(true);
    EXPECT_TRUE(s->isPlaying());
    Simulate(0.3f);
    s->gameObject()->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0);
    // Only deactivating the object counts as a stop. The earlier SetEnabled(false) met a silent
    // source and must not have recorded one.
    EXPECT_EQ(device().Count(Kind::Stop), 1u);
}

TEST_F(AudioSourceTest, LoadsFromASceneFileWithItsClipAndCopiesWithInstantiate) {
    // The smallest valid WAVE: one second of 8-bit silence at 100 Hz.
    std::string wav = "RIFF";
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // The 36 bytes are "WAVE" (4), the format chunk with its header (24) and the data header (8);
    // the 100 are the samples.
    put32(36 + 100);
    wav += "WAVEfmt ";
    put32(16);
    // Format 1 (PCM) and one channel, each as two bytes, low byte first. The explicit length is
    // needed because the text contains zero bytes.
    wav += std::string("\x01\x00\x01\x00", 4);
    put32(100);
    // Bytes per second, equal to the rate because a sample frame is a single byte.
    put32(100);
    wav += std::string("\x01\x00\x08\x00", 4);
    wav += "data";
    put32(100);
    // Unsigned 8-bit samples have their middle at 0x80, so this value is silence, where 0 would be
    // the lowest peak.
    wav += std::string(100, '\x80');
    WriteAsset("resources/Sounds/Idle.wav", wav);

    Json doc = Json::parse(R"({"objects": [{"name": "Car", "components": [{"type": "AudioSource", "fields": {
        "clip": "Sounds/Idle", "loop": true, "volume": 4, "pitch": 1.5, "spatialBlend": 1,
        "minDistance": 2, "maxDistance": 50, "playOnAwake": true, "mute": false, "outputGroup": "Music",
        "priority": 10}}]}]})");
    std::string error;
    ASSERT_TRUE(engine().sceneManager().LoadSceneFromJson(doc, "Track", &error)) << error;
    auto* s = FindObjectOfType<AudioSource>();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->clip);
    EXPECT_EQ(s->clip->name, "Idle");
    EXPECT_EQ(s->volume(), 1) << "a loaded volume is clamped like a set one";
    EXPECT_TRUE(s->isPlaying());
    // Checked before the copy below is made, since the copy starts playing the same clip too.
    EXPECT_EQ(device().Count(Kind::Play, "Idle"), 1u);

    AudioSource* copy = Instantiate(s, Vector3(), Quaternion::identity);
    ASSERT_NE(copy, nullptr);
    // The copy refers to the same clip object; the sound data is not duplicated.
    EXPECT_EQ(copy->clip.get(), s->clip.get());
    EXPECT_TRUE(copy->loop);
    EXPECT_FLOAT_EQ(copy->pitch, 1.5f);
    EXPECT_FLOAT_EQ(copy->minDistance, 2);
    EXPECT_FLOAT_EQ(copy->maxDistance, 50);
    EXPECT_EQ(copy->outputGroup, AudioGroup::Music);
    EXPECT_EQ(copy->priority, 10);
    EXPECT_TRUE(copy->isPlaying());

    Json bad = Json::parse(R"({"objects": [{"name": "Car", "components": [{"type": "AudioSource", "fields": {
        "clip": "Sounds/Missing"}}]}]})");
    // A clip that cannot be found fails the loading of the whole scene, and the error passes on
    // the name of the resource.
    EXPECT_FALSE(engine().sceneManager().LoadSceneFromJson(bad, "Broken", &error));
    EXPECT_THAT(error, ::testing::HasSubstr("Sounds/Missing"));
}

}  // namespace
}  // namespace nl
