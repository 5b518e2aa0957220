// The sound manager over the null audio device: the music source and how the next track is chosen, the
// master volume from the store, the race cues, named sounds and positional one-shots.
#include "effects/sound_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/scene_test_support.h"
#include "platform/scene/transform.h"
#include "platform/storage/key_value_store.h"

namespace nl {
namespace {

using Kind = AudioEvent::Kind;
using PlayMode = SoundManager::PlayMode;
using MusicStart = SoundManager::MusicStart;

// Builds real managers in a test scene, moves simulated time on and judges the result by the
// events the null device logged and by the public fields of the sources. The fixture owns the
// clips while managers and sources hold plain pointers to them, so the clips must outlive the
// engine. Tests that loop over cases call ResetEngine before building the next manager, which
// keeps one case's sources out of the next. Activating a manager already sets the listener volume
// and its own source, but Immediate music needs a Frame to begin.
class SoundManagerTest : public scenetest::SceneTest {
  protected:
    void SetUp() override {
        // Short tracks so a few simulated seconds hear many of them.
        for (const char* name : {"Track0", "Track1", "Track2"})
            tracks_.push_back(AudioClip::Create(name, 4410, 1, 44100));
        button_ = AudioClip::Create("Click", 441, 1, 44100);
        button2_ = AudioClip::Create("Clack", 441, 1, 44100);
        buy_ = AudioClip::Create("Coins", 441, 1, 44100);
    }
    void TearDown() override {
        SceneTest::TearDown();  // the engine goes before the clips its sources point at
        tracks_.clear();
    }

    // A manager with a source of its own and the first `trackCount` tracks. Its object stays inactive
    // while the fields are set, as when a scene file fills them.
    SoundManager* MakeManager(size_t trackCount, PlayMode mode, MusicStart start = MusicStart::Immediate,
                              bool withSource = true) {
        GameObject* go = GameObject::Create("SoundManager");
        go->SetActive(false);
        if (withSource) go->AddComponent<AudioSource>();
        auto* manager = go->AddComponent<SoundManager>();
        // Callers may ask for at most three tracks, the number SetUp makes; the index is not
        // checked.
        for (size_t k = 0; k < trackCount; ++k) {
            manager->backgroundMusic.emplace_back();
            manager->backgroundMusic.back().Set(tracks_[k].get());
        }
        manager->playMode = mode;
        manager->musicStart = start;
        // Activation comes last so that the manager's set-up sees the source and the filled
        // fields.
        go->SetActive(true);
        return manager;
    }

    // The cast is to a reference, so a different device throws std::bad_cast here instead of
    // giving a null to dereference.
    NullAudioDevice& device() { return dynamic_cast<NullAudioDevice&>(Audio()); }

    // The clips the music source was told to play, in order.
    std::vector<std::string> MusicPlayed(const SoundManager* manager) {
        std::vector<std::string> out;
        // Music that has not begun has no source, and that reads as an empty list instead of a
        // crash.
        if (!manager->bgmAudio) return out;
        // The device logs the events of all sources together, so the id picks out the music.
        // One-shots are a different kind and do not count.
        const uint64_t id = manager->bgmAudio->instanceId();
        for (const AudioEvent& e : device().events())
            if (e.kind == Kind::Play && e.source == id) out.push_back(e.clip);
        return out;
    }

    // Entries can be added after the manager is active, because it looks through the list when a
    // sound is asked for. Repeated names are kept as separate entries.
    static void AddSound(SoundManager* manager, const std::string& name, AudioClip* clip) {
        SoundManager::AdditionalGameSounds entry;
        entry.soundName = name;
        entry.sound.Set(clip);
        manager->additionalGameSounds.push_back(entry);
    }

    std::vector<std::unique_ptr<AudioClip>> tracks_;
    std::unique_ptr<AudioClip> button_, button2_, buy_;
};

TEST_F(SoundManagerTest, OrderModePlaysTheTracksInTurnAndWraps) {
    SoundManager* manager = MakeManager(3, PlayMode::Order);
    Frame();  // the scene starts: Immediate music begins
    ASSERT_TRUE(manager->bgmAudio);
    EXPECT_EQ(manager->bgmAudio->gameObject()->name, "Background Music");
    EXPECT_FALSE(manager->bgmAudio->loop);
    EXPECT_EQ(manager->bgmAudio->spatialBlend, 0);
    // MakeManager leaves musicVolume alone, so this is the manager's default.
    EXPECT_FLOAT_EQ(manager->bgmAudio->volume(), 0.25f);

    Simulate(0.55f);  // tracks of 0.1 s
    const std::vector<std::string> played = MusicPlayed(manager);
    // Tracks starting at 0, 0.1, 0.2, 0.3 and 0.4 s make five within 0.55 s. The bound is a
    // minimum, as a sixth may have begun near the end.
    ASSERT_GE(played.size(), 5u);
    const char* expected[] = {"Track0", "Track1", "Track2", "Track0", "Track1"};
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(played[k], expected[k]) << k;
}

TEST_F(SoundManagerTest, RandomModeNeverPlaysTheSameTrackTwiceInARow) {
    for (size_t count : {2u, 3u}) {
        SCOPED_TRACE(count);
        ResetEngine();
        // A fixed seed makes the sequence repeatable, so the check that every track turns up
        // cannot fail by chance on some runs.
        Random::InitState(1234);
        SoundManager* manager = MakeManager(count, PlayMode::Random);
        Simulate(4);
        const std::vector<std::string> played = MusicPlayed(manager);
        // Four seconds hold about forty tracks of 0.1 s; half of that is enough and leaves room
        // for gaps between a track's end and the next start.
        ASSERT_GE(played.size(), 20u);
        // With two tracks this rule forces strict alternation; with three it leaves two choices
        // each time.
        for (size_t k = 1; k < played.size(); ++k) EXPECT_NE(played[k], played[k - 1]) << k;
        for (size_t t = 0; t < count; ++t)
            EXPECT_NE(std::find(played.begin(), played.end(), tracks_[t]->name), played.end()) << t;
        // lastIndex must name the track now playing, since it is what the next choice has to
        // avoid.
        EXPECT_EQ(tracks_[static_cast<size_t>(manager->lastIndex)]->name, played.back());
    }
}

TEST_F(SoundManagerTest, ASingleTrackLoopsAndIsNeverChosenAgain) {
    for (PlayMode mode : {PlayMode::Order, PlayMode::Random}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ResetEngine();
        SoundManager* manager = MakeManager(1, mode);
        Simulate(1);
        ASSERT_TRUE(manager->bgmAudio);
        EXPECT_TRUE(manager->bgmAudio->loop);
        EXPECT_TRUE(manager->bgmAudio->isPlaying());
        // One second is ten lengths of the track, yet one Play is logged: the source loops by
        // itself and the manager does not start it again.
        EXPECT_EQ(MusicPlayed(manager), std::vector<std::string>{"Track0"});
        // Asked for another random track anyway, the only one plays again.
        manager->NewRandomTrack();
        // No different track exists here, so the no-repeat rule has to give way; a search for
        // another index would never end.
        EXPECT_EQ(MusicPlayed(manager).size(), 2u);
        EXPECT_EQ(manager->lastIndex, 0);
    }
}

TEST_F(SoundManagerTest, NoMusicMakesNoSourceAndLaterModesWaitForTheRace) {
    SoundManager* silent = MakeManager(0, PlayMode::Order);
    Simulate(0.2f);
    // An explicit start with an empty list must also do nothing, not just the automatic one.
    silent->StartMusic();
    EXPECT_FALSE(silent->bgmAudio);
    EXPECT_EQ(GameObject::Find("Background Music"), nullptr);

    // The first manager goes with its engine, so silent must not be used from here on.
    ResetEngine();
    SoundManager* manager = MakeManager(2, PlayMode::Order, MusicStart::BeforeCountdown);
    Simulate(0.2f);
    EXPECT_FALSE(manager->bgmAudio) << "the countdown starts this music";
    manager->StartMusic();
    manager->StartMusic();  // a second start restarts on the same source
    Frame();
    // A start that made a fresh source each time would give three.
    EXPECT_EQ(engine().FindObjectsOfType<AudioSource>().size(), 2u)
        << "the manager's own and one music source";
    // Track0 twice shows that a second start goes back to the first track instead of moving on to
    // Track1.
    EXPECT_EQ(MusicPlayed(manager), (std::vector<std::string>{"Track0", "Track0"}));
}

TEST_F(SoundManagerTest, TheMusicVolumeIsAppliedEveryFrameAndAPausedSourceIsHeld) {
    SoundManager* manager = MakeManager(2, PlayMode::Order);
    Frame();
    manager->musicVolume = 0.6f;
    Frame();
    EXPECT_FLOAT_EQ(manager->bgmAudio->volume(), 0.6f);

    manager->bgmAudio->Pause();
    // Half a second is five track lengths, so taking the pause for an ending would log further
    // plays.
    Simulate(0.5f);
    EXPECT_EQ(MusicPlayed(manager).size(), 1u) << "a paused track is not a finished one";
}

TEST_F(SoundManagerTest, TheListenerVolumeComesFromTheStoredMasterVolume) {
    struct Case {
        const char* what;
        bool stored;
        float value;
        float expected;
    };
    // The first and last rows differ only in whether a value is stored: a missing volume means
    // full, while a stored 0 is a real choice and must stay silent.
    const Case cases[] = {
        {"nothing stored", false, 0, 1},
        {"stored", true, 0.4f, 0.4f},
        {"stored silent", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetEngine();
        // The store is filled before the manager exists because the volume is read when it is
        // created.
        if (c.stored) Store::SetFloat("MasterVolume", c.value);
        // A value that no case expects, so a manager that left the listener untouched would fail
        // every row.
        AudioListener::SetVolume(0.9f);
        SoundManager* manager = MakeManager(0, PlayMode::Order);
        EXPECT_FLOAT_EQ(AudioListener::volume(), c.expected) << "set at creation";
        AudioListener::SetVolume(0);  // a paused race
        manager->SetVolume();         // resumed
        EXPECT_FLOAT_EQ(AudioListener::volume(), c.expected);
    }
}

TEST_F(SoundManagerTest, TheMusicAnswersToTheMusicVolumeAndTheCuesToTheEffectsVolume) {
    Store::SetFloat("MasterVolume", 0.8f);
    Store::SetFloat("MusicVolume", 0.5f);
    Store::SetFloat("EffectsVolume", 0.25f);
    SoundManager* manager = MakeManager(1, PlayMode::Order);
    Frame();
    ASSERT_TRUE(manager->bgmAudio);
    EXPECT_EQ(manager->bgmAudio->outputGroup, AudioGroup::Music);
    EXPECT_EQ(manager->audioSource->outputGroup, AudioGroup::Effects);
    // The source's volume, its group's and the master multiply: 0.25 * 0.5 * 0.8 = 0.1.
    EXPECT_FLOAT_EQ(manager->bgmAudio->effectiveVolume(), 0.25f * 0.5f * 0.8f);
    // The manager's source has its own volume at 1, so only the effects and master volumes remain:
    // 0.25 * 0.8 = 0.2.
    EXPECT_FLOAT_EQ(manager->audioSource->effectiveVolume(), 0.25f * 0.8f);

    // A resumed race re-reads all three.
    Store::SetFloat("MusicVolume", 1.0f);
    // With the master at 0 the product would be 0, so the 0.2 expected below needs both the master
    // and the music volume read again.
    AudioListener::SetVolume(0);
    manager->SetVolume();
    EXPECT_FLOAT_EQ(manager->bgmAudio->effectiveVolume(), 0.25f * 0.8f);
}

TEST_F(SoundManagerTest, NamedSoundsPlayEveryMatchingEntryOnTheManagersSource) {
    SoundManager* manager = MakeManager(0, PlayMode::Order);
    AddSound(manager, "Button", button_.get());
    AddSound(manager, "Buy", buy_.get());
    AddSound(manager, "Button", button2_.get());
    AudioSource* source = manager->audioSource.get();
    ASSERT_EQ(source, manager->GetComponent<AudioSource>());

    struct Case {
        const char* name;
        bool sound2D;
        size_t oneShots;
        float spatialBlend;
    };
    // After "Buy" leaves the blend at 1, "button" matches nothing and still brings it back to 0:
    // the blend follows the sound2D argument even when no sound plays.
    const Case cases[] = {
        {"Button", true, 2, 0},
        {"Buy", false, 1, 1},
        {"button", true, 0, 0},  // names match exactly, case included
        {"Air", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, or the counts would add up from row to row.
        device().ClearEvents();
        manager->PlaySound(c.name, c.sound2D);
        EXPECT_EQ(device().Count(Kind::OneShot), c.oneShots);
        EXPECT_EQ(source->spatialBlend, c.spatialBlend);
    }
    device().ClearEvents();
    manager->PlaySound("Button", true);
    // The count of two above could also come from one clip played twice; these show that each
    // "Button" entry played its own clip.
    EXPECT_EQ(device().Count(Kind::OneShot, "Click"), 1u);
    EXPECT_EQ(device().Count(Kind::OneShot, "Clack"), 1u);
}

TEST_F(SoundManagerTest, CuesPlayOnceNotPositionedAndLocatedSoundsGetTheirOwnSource) {
    SoundManager* manager = MakeManager(0, PlayMode::Order);
    AudioSource* source = manager->audioSource.get();
    // Starts positioned, so the 0 checked below must come from PlayDefaultSound.
    source->spatialBlend = 1;
    manager->PlayDefaultSound(button_.get());
    manager->PlayDefaultSound(button_.get());  // overlapping plays mix
    manager->PlayDefaultSound(nullptr);        // a cue the scene left empty
    EXPECT_EQ(source->spatialBlend, 0);
    EXPECT_EQ(device().Count(Kind::OneShot, "Click"), 2u);
    // No time passes between the calls, so both clips are still sounding; the null cue adds
    // nothing.
    EXPECT_EQ(source->oneShotCount(), 2);

    AddSound(manager, "Crash", button_.get());
    AddSound(manager, "Crash", buy_.get());
    manager->PlaySoundAtLocation("Crash", Vector3(4, 0, 9));
    // The manager's own source is switched to positioned as well, though the sounds play on
    // separate sources.
    EXPECT_EQ(source->spatialBlend, 1);
    std::vector<AudioSource*> temporary;
    // The manager's source is in this list too; the object name separates the temporary ones, one
    // for each matching entry.
    for (AudioSource* s : engine().FindObjectsOfType<AudioSource>())
        if (s->gameObject()->name == "One shot audio") temporary.push_back(s);
    ASSERT_EQ(temporary.size(), 2u);
    for (AudioSource* s : temporary) {
        EXPECT_EQ(s->transform()->position(), Vector3(4, 0, 9));
        EXPECT_EQ(s->spatialBlend, 1);
    }
    // The clips last 0.01 s, so 0.1 s is ample for both objects to be removed.
    Simulate(0.1f);
    EXPECT_EQ(GameObject::Find("One shot audio"), nullptr) << "gone when their clips end";
}

TEST_F(SoundManagerTest, WithoutASourceOfItsOwnTheManagerSaysSoOnceAndStaysQuiet) {
    // Capture starts before the manager is made, so a warning given during its set-up is counted
    // too.
    LogCapture log;
    SoundManager* manager = MakeManager(0, PlayMode::Order, MusicStart::Immediate, false);
    AddSound(manager, "Button", button_.get());
    manager->PlaySound("Button", true);
    manager->PlayDefaultSound(button_.get());
    EXPECT_EQ(device().Count(Kind::OneShot), 0u);
    // Creation and two requests together give one warning, not one per request.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

TEST_F(SoundManagerTest, ASceneFileSetsTheCuesTheNamedSoundsAndTheMusic) {
    // A tiny mono 16-bit WAVE file: the header and two samples.
    std::string wav = "RIFF";
    // WAVE numbers are little-endian, so the low byte goes first: 8000 is 0x1F40 and is written 40
    // 1F 00 00.
    auto put32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) wav += static_cast<char>(v >> (8 * k) & 0xff);
    };
    auto put16 = [&](uint16_t v) {
        for (int k = 0; k < 2; ++k) wav += static_cast<char>(v >> (8 * k) & 0xff);
    };
    // The RIFF size counts what follows this field: 36 bytes of header and 4 of samples.
    put32(36 + 4);
    wav += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(8000);
    // Bytes per second must agree with the other fields: 8000 samples * 1 channel * 2 bytes =
    // 16000. The block size after it is the same 2 bytes.
    put32(16000);
    put16(2);
    put16(16);
    wav += "data";
    put32(4);
    // Four zero bytes are two silent 16-bit samples.
    put32(0);
    // Written before the scene loads, because the fields refer to it as "Sounds/Beep", without the
    // resources folder or the extension.
    WriteAsset("resources/Sounds/Beep.wav", wav);

    const nlohmann::json doc = nlohmann::json::parse(R"({"objects": [
        {"name": "SoundManager", "components": [{"type": "AudioSource"}, {"type": "SoundManager", "fields": {
            "defaultSounds": {"countdownSound": "Sounds/Beep", "startRaceSound": "Sounds/Beep",
                              "checkpointSound": "Sounds/Beep", "speedTrapSound": "Sounds/Beep"},
            "additionalGameSounds": [{"soundName": "Button", "sound": "Sounds/Beep"}],
            "musicStart": "AfterCountdown", "playMode": "Random", "musicVolume": 0.5,
            "backgroundMusic": ["Sounds/Beep", "Sounds/Beep"], "trackIndex": 0, "lastIndex": 0}}]}
    ]})");
    std::string error;
    ASSERT_TRUE(engine().sceneManager().LoadSceneFromJson(doc, "Track", &error)) << error;
    Frame();
    // The scene file created this manager, so the test reaches it through the static instance.
    SoundManager* manager = SoundManager::instance;
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->defaultSounds.countdownSound);
    EXPECT_TRUE(manager->defaultSounds.speedTrapSound);
    ASSERT_EQ(manager->additionalGameSounds.size(), 1u);
    EXPECT_EQ(manager->additionalGameSounds[0].soundName, "Button");
    EXPECT_EQ(manager->musicStart, MusicStart::AfterCountdown);
    EXPECT_EQ(manager->playMode, PlayMode::Random);
    EXPECT_EQ(manager->backgroundMusic.size(), 2u);
    // Two tracks are listed and a frame has run, but AfterCountdown holds the music back until
    // StartMusic is called.
    EXPECT_FALSE(manager->bgmAudio);
    manager->PlayDefaultSound(manager->defaultSounds.countdownSound.get());
    EXPECT_EQ(device().Count(Kind::OneShot), 1u);
}

}  // namespace
}  // namespace nl
