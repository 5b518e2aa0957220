// The race manager's own rules: the race-type adjustments at scene start, the path nodes turned along
// the track, the countdown and the race start, pause and resume, the end of the race, and the time and
// number formats every display uses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "camera/camera_manager.h"
#include "effects/sound_manager.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/storage/key_value_store.h"
#include "race/race_fixture.h"
#include "race/time_trial_config.h"

namespace nl::racetest {
namespace {

using RaceType = RaceManager::RaceType;
using RaceState = RaceManager::RaceState;
using TimerType = RaceManager::TimerType;

// Checks the race manager from its static formatting helpers up to whole races run frame by frame.
// Most tests build a track, configure the manager before it wakes, run one frame to spawn the
// racers and then step time, comparing states and interface texts with expected moments. Pause
// tests use a bare manager without a track, since pausing depends only on its state. Tests with a
// table of cases rebuild the engine for each row, so no state in the scene carries over from one
// row to the next.
class RaceManagerTest : public RaceFixture {
  protected:
    // The scene's sound manager with one music track.
    SoundManager* MakeSoundManager(SoundManager::MusicStart start) {
        GameObject* go = GameObject::Create("SoundManager");
        // Inactive while it is filled in, so the sound manager first wakes with its start mode and
        // track already set.
        go->SetActive(false);
        go->AddComponent<AudioSource>();
        auto* sound = go->AddComponent<SoundManager>();
        sound->musicStart = start;
        sound->backgroundMusic.resize(1);
        sound->backgroundMusic[0].Set(music.get(), "Music");
        go->SetActive(true);
        return sound;
    }

    // The fixture owns the clip and the sound manager gets a bare pointer, so one clip serves
    // every engine a test builds.
    std::unique_ptr<AudioClip> music = AudioClip::Create("Music", 44100, 1, 44100);
};

// ---- formats ----------------------------------------------------------------------------------------

TEST(RaceFormatTest, FormatTimeWritesMinutesSecondsAndHundredths) {
    // For 75.5 s the parts are 75.5 / 60 rounded down to 1, the remainder 15, and 7550 mod 100 =
    // 50. For -75.5 s the minutes round down to -2 while the remainders keep their sign, giving
    // -15 and -50.
    const std::pair<float, const char*> cases[] = {
        {75.5f, "01:15:50"},
        {0.0f, "00:00:00"},
        {3600.0f, "60:00:00"},  // minutes are not limited
        {1.999f, "00:01:99"},   // truncated, never rounded up
        {59.999f, "00:59:99"},
        {61.25f, "01:01:25"},
        {0.29f, "00:00:29"},    // 0.29 × 100 in single precision is 29; in double it would be 28.99...
        {-0.5f, "-01:00:-50"},  // minutes round down, the other parts toward zero
        {-75.5f, "-02:-15:-50"},
        {std::numeric_limits<float>::quiet_NaN(), "--:--:--"},
        {std::numeric_limits<float>::infinity(), "--:--:--"},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(RaceManager::FormatTime(seconds), expected) << seconds;
    // Absurd clocks stay defined rather than overflowing the integer parts.
    EXPECT_FALSE(RaceManager::FormatTime(3.0e38f).empty());
}

TEST(RaceFormatTest, FormatN0RoundsHalvesAwayFromZeroAndGroupsThousands) {
    // The halves separate this rounding from round-half-to-even, which would turn 2.5 into 2.
    // Grouping follows rounding, so -999999.5 gains a digit and a second comma, and -0.4 loses its
    // sign with its value.
    const std::pair<double, const char*> cases[] = {
        {6000, "6,000"},
        {-1234.5, "-1,235"},
        {1500, "1,500"},
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {2.5, "3"},
        {-2.5, "-3"},
        {2.4999, "2"},
        {0.4, "0"},
        {-0.4, "0"},
        {-999999.5, "-1,000,000"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(FormatN0(value), expected) << value;
}

TEST(RaceFormatTest, SetValueClampsToTheLimitAndToAtLeastOne) {
    // The limit is the stronger rule: 4 with limit 0 gives 0, not 1. The minimum of one applies to
    // values within the limit, as 0 and -4 with limit 3 show.
    struct Case {
        int val, otherVal, expected;
    } cases[] = {{5, 3, 3}, {3, 3, 3}, {2, 3, 2}, {0, 3, 1}, {-4, 3, 1}, {4, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(RaceManager::SetValue(c.val, c.otherVal), c.expected) << c.val << " " << c.otherVal;
}

TEST(RaceFormatTest, ReplaceStringRemovesEveryOccurrence) {
    EXPECT_EQ(RaceManager::ReplaceString("Rival(Clone)", "(Clone)"), "Rival");
    EXPECT_EQ(RaceManager::ReplaceString("Rival(Clone)(Clone)", "(Clone)"), "Rival");
    EXPECT_EQ(RaceManager::ReplaceString("Ri(Clone)val", "(Clone)"), "Rival");
    EXPECT_EQ(RaceManager::ReplaceString("Rival", "(Clone)"), "Rival");
    // An empty search text matches at every position, so it has to count as nothing to remove.
    EXPECT_EQ(RaceManager::ReplaceString("Rival", ""), "Rival");
}

// ---- scene start ------------------------------------------------------------------------------------

TEST_F(RaceManagerTest, EachRaceTypeAdjustsTheConfigurationAtSceneStart) {
    // A knockout race takes one lap fewer than the racers asked for: 4 give 3 laps, and 6 give 5
    // even though only 4 fit the grid. A single racer is raised to 2, which gives 1 lap. Asking
    // for 12 stops at 8 laps, not 11.
    struct Case {
        const char* name;
        RaceType type;
        int racers, laps;
        bool timeLimit;
        int places;
        // expected
        TimerType timer;
        int totalRacers, totalLaps;
        bool replay, grid;
    } cases[] = {
        {"circuit", RaceType::Circuit, 4, 3, false, 8, TimerType::CountUp, 4, 3, true, true},
        {"knockout of 4", RaceType::LapKnockout, 4, 9, false, 8, TimerType::CountUp, 4, 3, true, true},
        {"knockout of 1", RaceType::LapKnockout, 1, 9, false, 8, TimerType::CountUp, 2, 1, true, true},
        // More racers asked for than there are places: the laps come from the asked-for number.
        {"knockout of 6 on 4 places", RaceType::LapKnockout, 6, 1, false, 4, TimerType::CountUp, 4, 5, true,
         true},
        {"knockout of 12", RaceType::LapKnockout, 12, 1, false, 8, TimerType::CountUp, 8, 8, true, true},
        {"time trial", RaceType::TimeTrial, 4, 3, false, 8, TimerType::CountUp, 1, 3, false, false},
        {"speed trap", RaceType::SpeedTrap, 4, 3, false, 8, TimerType::CountDown, 4, 3, true, true},
        {"checkpoints", RaceType::Checkpoints, 4, 3, false, 8, TimerType::CountDown, 4, 3, true, true},
        {"elimination of 1", RaceType::Elimination, 1, 3, false, 8, TimerType::CountDown, 2, 3, true, true},
        {"timed drift", RaceType::Drift, 4, 3, true, 8, TimerType::CountDown, 1, 3, true, false},
        {"drift", RaceType::Drift, 4, 3, false, 8, TimerType::CountUp, 1, 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        SetUp();
        // The number of grid places caps the racers, so it is part of the row: 6 asked for on 4
        // places leaves 4.
        BuildTrack(c.places);
        MakeRace([&](RaceManager& r) {
            r._raceType = c.type;
            r.totalRacers = c.racers;
            r.totalLaps = c.laps;
            r.timeLimit = c.timeLimit;
            // Start from the other clock, so every type that sets it is seen to; a speed trap race keeps it.
            const TimerType other = c.timer == TimerType::CountUp ? TimerType::CountDown : TimerType::CountUp;
            r.timerType = c.type == RaceType::SpeedTrap ? c.timer : other;
            // Asked for in every row, so a false expectation shows that the race type itself
            // turned the grid off.
            r.showStartingGrid = true;
            r.eliminationTime = 25;
        });
        Frame();
        EXPECT_EQ(race->timerType, c.timer);
        EXPECT_EQ(race->totalRacers, c.totalRacers);
        EXPECT_EQ(race->totalLaps, c.totalLaps);
        // Never set by this test: only the time trial is expected to move it from its default.
        EXPECT_EQ(race->enableReplay, c.replay);
        EXPECT_EQ(race->showStartingGrid, c.grid);
        // Counts what was really spawned, not just the adjusted number. Eight racers come from one
        // player and three opponent templates, so templates are used more than once.
        EXPECT_EQ(static_cast<int>(Racers().size()), c.totalRacers);
        // The clock must begin full, at the configured 25 s, before the race has started.
        if (c.type == RaceType::Elimination) {
            EXPECT_FLOAT_EQ(race->eliminationCounter, 25);
        }
    }
}

TEST_F(RaceManagerTest, PathNodesFaceTheNextActiveNodeAndTheLastFacesTheFirst) {
    BuildTrack();
    // Switched off before the manager exists, because the nodes are turned at scene start. Node 2
    // must then look past it to node 4.
    nodes[3]->gameObject()->SetActive(false);
    MakeRace([](RaceManager& r) { r.showStartingGrid = true; });
    Frame();
    std::vector<Transform*> active;
    for (Transform* n : nodes)
        if (n->gameObject()->activeSelf()) active.push_back(n);
    ASSERT_EQ(active.size(), nodes.size() - 1);
    for (size_t i = 0; i < active.size(); ++i) {
        // The modulo closes the loop: with seven active nodes, index 6 looks at (6 + 1) % 7 = 0.
        const Vector3 want =
            (active[(i + 1) % active.size()]->position() - active[i]->position()).normalized();
        // A dot product above 0.9999 allows less than one degree between the two directions.
        EXPECT_GT(Vector3::Dot(active[i]->forward(), want), 0.9999f) << active[i]->name();
    }
}

TEST_F(RaceManagerTest, WithoutADataLoaderTheSceneConfigurationIsUsedWithAWarning) {
    BuildTrack();
    // Must exist before MakeRace: the warning is written while the manager is being created, and
    // no frame runs in this test.
    LogCapture log;
    MakeRace([](RaceManager& r) {
        r.loadRacePreferences = true;
        r.totalLaps = 2;
    });
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "Add a DataLoader component to your scene to load race preferences!"));
    EXPECT_EQ(race->totalLaps, 2);
    // Taken from the name given with the player template, as no stored choice was loaded.
    EXPECT_EQ(race->carName, "Player");
    EXPECT_EQ(RaceManager::instance, race);
}

// ---- countdown and start ----------------------------------------------------------------------------

struct Shown {
    std::string text;
    float at;  // s after the first frame
};

TEST_F(RaceManagerTest, TheCountdownShowsThreeTwoOneASecondApartThenGoAndStartsTheRace) {
    BuildTrack();
    MakeRaceUI();
    // The templates carry no car controller by default, and this test needs one to read
    // `controllable`.
    MakeRace({}, /*withCar=*/true);
    // The expected times below are worked out from these defaults, so a changed default stops the
    // test here.
    ASSERT_EQ(race->countdownDelay, 3);
    ASSERT_EQ(race->countdownFrom, 3);

    std::vector<Shown> shown;
    std::vector<RaceState> statesBeforeStart;
    float controllableAt = -1, startedAt = -1;
    std::string last;
    Frame();
    // Time counts from after the first frame, when the racers exist and the countdown has begun.
    const float t0 = Time::time();
    Statistics* player = Player();
    ASSERT_NE(player, nullptr);
    auto* car = player->GetComponent<Car_Controller>();
    ASSERT_NE(car, nullptr);
    // About 10 s of 0.02 s frames; the last change, the cleared text, is due near 8 s.
    for (int i = 0; i < 500; ++i) {
        const float now = Time::time() - t0;
        // Only changes are kept. The text starts out empty like `last`, so the first entry is "3"
        // and the closing empty text gets an entry of its own.
        if (ui->racingUI.countdown->text != last) {
            last = ui->racingUI.countdown->text;
            shown.push_back({last, now});
        }
        if (car->controllable && controllableAt < 0) controllableAt = now;
        if (race->raceStarted && startedAt < 0) startedAt = now;
        // Sampled before the next Frame, so the state belongs to the same moment as the text and
        // flags above.
        if (!race->raceStarted) statesBeforeStart.push_back(race->_raceState);
        Frame();
    }
    ASSERT_EQ(shown.size(), 5u);
    const char* texts[] = {"3", "2", "1", "GO!", ""};
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(shown[k].text, texts[k]);
    // The first number one second after the three-second delay, then one a second; "GO!" a second and
    // a frame after "1", and cleared a second later.
    EXPECT_NEAR(shown[0].at, 4.0f, 0.05f);
    EXPECT_NEAR(shown[1].at - shown[0].at, 1.0f, 0.025f);
    EXPECT_NEAR(shown[2].at - shown[1].at, 1.0f, 0.025f);
    EXPECT_NEAR(shown[3].at - shown[2].at, 1.02f, 0.025f);
    EXPECT_NEAR(shown[4].at - shown[3].at, 1.0f, 0.025f);
    // The state is Racing from the first frame, but nothing drives before "GO!".
    ASSERT_FALSE(statesBeforeStart.empty());
    for (RaceState s : statesBeforeStart) EXPECT_EQ(s, RaceState::Racing);
    // Control of the cars and the race start must come in the very frame that shows "GO!".
    EXPECT_NEAR(controllableAt, shown[3].at, 0.001f);
    EXPECT_NEAR(startedAt, shown[3].at, 0.001f);
    for (Statistics* s : Racers()) EXPECT_TRUE(s->GetComponent<Car_Controller>()->controllable) << s->name();
}

TEST_F(RaceManagerTest, ACountdownFromZeroShowsNoNumberAndGoesAboutASecondAfterTheDelay) {
    BuildTrack();
    MakeRaceUI();
    MakeRace([](RaceManager& r) {
        r.countdownFrom = 0;
        r.countdownDelay = 1;
    });
    std::vector<Shown> shown;
    std::string last;
    Frame();
    const float t0 = Time::time();
    // About 4 s: "GO!" is due at 2 s, one for the delay and one for the step after it, and clears
    // a second later.
    for (int i = 0; i < 200; ++i) {
        if (ui->racingUI.countdown->text != last) {
            last = ui->racingUI.countdown->text;
            shown.push_back({last, Time::time() - t0});
        }
        Frame();
    }
    // Exactly two changes, so neither "0" nor any other number was shown in between.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "GO!");
    EXPECT_NEAR(shown[0].at, 2.0f, 0.05f);
    EXPECT_EQ(shown[1].text, "");
    EXPECT_TRUE(race->raceStarted);
}

TEST_F(RaceManagerTest, AStartingGridHoldsTheRaceUntilItsStartActionStartsTheCountdown) {
    BuildTrack();
    MakeRaceUI();
    MakeRace([](RaceManager& r) {
        r.showStartingGrid = true;
        r.countdownDelay = 0.5f;
        r.countdownFrom = 1;
    });
    // Left alone, this countdown would be over after about 2.5 s, so only the grid can be holding
    // the race.
    Simulate(5);
    EXPECT_EQ(race->_raceState, RaceState::StartingGrid);
    EXPECT_FALSE(race->raceStarted);
    EXPECT_EQ(ui->racingUI.countdown->text, "");
    // The coroutine runs up to its first wait inside this call, which is why the state is already
    // Racing on the next line without a frame.
    race->StartCoroutine(race->Countdown(race->countdownDelay));
    EXPECT_EQ(race->_raceState, RaceState::Racing);
    // Half a second of delay, one second to "1" and about one more to "GO!" make roughly 2.5 s.
    Simulate(3);
    EXPECT_TRUE(race->raceStarted);
}

TEST_F(RaceManagerTest, ATimeTrialNeverCountsDown) {
    BuildTrack();
    MakeRaceUI();
    MakeRace([](RaceManager& r) { r._raceType = RaceType::TimeTrial; });
    Frame();
    Statistics* player = Player();
    ASSERT_NE(player, nullptr);
    // MakeRace still supplies three opponents; the race type alone keeps them out.
    EXPECT_EQ(Racers().size(), 1u);
    // The player stands at the time trial start, 20 m behind the first node, not on the grid.
    EXPECT_NEAR(Vector3::Distance(player->transform()->position(), timeTrialStart->transform()->position()),
                0, 0.2f);
    // The template has no such component, so the manager must have added it while spawning.
    EXPECT_NE(player->GetComponent<TimeTrialConfig>(), nullptr);
    bool shown = false;
    // About 8 s, longer than the default countdown needs to reach "GO!", so one started by mistake
    // would show.
    for (int i = 0; i < 400; ++i) {
        Frame();
        shown = shown || !ui->racingUI.countdown->text.empty();
    }
    EXPECT_FALSE(shown);
    EXPECT_FALSE(race->startCountdown);
}

TEST_F(RaceManagerTest, StartRaceFillsTheEliminationListOnlyInAnEliminationRace) {
    for (RaceType type : {RaceType::Circuit, RaceType::Elimination}) {
        ResetEngine();
        SetUp();
        BuildTrack();
        MakeRace([&](RaceManager& r) {
            r._raceType = type;
            // Holds the countdown back, so the direct StartRace call below is what starts the
            // race.
            r.showStartingGrid = true;
        });
        Frame();
        race->StartRace();
        EXPECT_TRUE(race->raceStarted);
        // The list takes the player as well as the three opponents, hence 4.
        EXPECT_EQ(race->eliminationList.size(), type == RaceType::Elimination ? 4u : 0u);
    }
}

// ---- pause --------------------------------------------------------------------------------------------

TEST_F(RaceManagerTest, PauseStopsTimeAndSoundAndResumeBringsThemBack) {
    // A pause needs the Racing or KnockedOut state and a race not yet completed. The "finished,
    // still racing" row covers the seconds after the finish, when the state alone would still
    // allow it.
    struct Case {
        const char* name;
        RaceState state;
        bool completed;
        bool pauses;
    } cases[] = {
        {"racing", RaceState::Racing, false, true},
        {"knocked out", RaceState::KnockedOut, false, true},
        {"starting grid", RaceState::StartingGrid, false, false},
        {"finished, still racing", RaceState::Racing, true, false},
        {"complete", RaceState::Complete, true, false},
        {"replay", RaceState::Replay, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        SetUp();
        auto* manager = GameObject::Create("RaceManager")->AddComponent<RaceManager>();
        manager->_raceState = c.state;
        manager->raceCompleted = c.completed;
        // A level other than full volume, so that bringing back the old level can be told from a
        // reset to 1.
        AudioListener::SetVolume(0.8f);

        // The same call pauses and resumes: the first one must stop the race, the second below
        // must start it again.
        manager->PauseRace();
        if (!c.pauses) {
            EXPECT_EQ(manager->_raceState, c.state);
            EXPECT_EQ(Time::timeScale(), 1);
            EXPECT_FLOAT_EQ(AudioListener::volume(), 0.8f);
            // A refused pause has changed nothing, so there is nothing to resume.
            continue;
        }
        EXPECT_EQ(manager->_raceState, RaceState::Paused);
        EXPECT_EQ(Time::timeScale(), 0);
        EXPECT_EQ(AudioListener::volume(), 0);

        manager->PauseRace();
        EXPECT_EQ(manager->_raceState, RaceState::Racing);  // a knocked-out player resumes as Racing too
        EXPECT_EQ(Time::timeScale(), 1);
        EXPECT_FLOAT_EQ(AudioListener::volume(), 0.8f);
    }
}

TEST_F(RaceManagerTest, ResumingWithASoundManagerRestoresTheStoredVolume) {
    Store::SetFloat("MasterVolume", 0.6f);
    MakeSoundManager(SoundManager::MusicStart::AfterCountdown);
    auto* manager = GameObject::Create("RaceManager")->AddComponent<RaceManager>();
    manager->_raceState = RaceState::Racing;
    // Three different levels are in play: 1 before the pause, 0 during it and 0.6 in the store.
    // Ending at 0.6 shows that the stored value wins over the earlier one.
    AudioListener::SetVolume(1);
    manager->PauseRace();
    EXPECT_EQ(AudioListener::volume(), 0);
    manager->PauseRace();
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.6f);
}

TEST_F(RaceManagerTest, TheMusicStartsWhereTheSoundManagerAsks) {
    using Start = SoundManager::MusicStart;
    struct Case {
        const char* name;
        Start start;
        RaceType type;
        // expected
        Start startAfterAdjustment;
        // Whether music exists after the first frame, and again once the countdown should be over.
        bool atCountdown, atGo;
    } cases[] = {
        {"at once", Start::Immediate, RaceType::Circuit, Start::Immediate, true, true},
        {"before the countdown", Start::BeforeCountdown, RaceType::Circuit, Start::BeforeCountdown, true,
         true},
        {"after the countdown", Start::AfterCountdown, RaceType::Circuit, Start::AfterCountdown, false, true},
        // A time trial has no countdown: the music waits for the start at the line.
        {"time trial", Start::BeforeCountdown, RaceType::TimeTrial, Start::AfterCountdown, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        SetUp();
        BuildTrack();
        // Built before the race manager, so it is there when a time trial changes its start mode.
        SoundManager* sound = MakeSoundManager(c.start);
        MakeRace([&](RaceManager& r) {
            r._raceType = c.type;
            // "GO!" comes after about 3 s with these values, inside the 3.5 s simulated below.
            r.countdownDelay = 1;
            r.countdownFrom = 1;
        });
        Frame();
        EXPECT_EQ(sound->musicStart, c.startAfterAdjustment);
        EXPECT_EQ(static_cast<bool>(sound->bgmAudio), c.atCountdown);
        Simulate(3.5f);
        // A time trial is excluded because nothing starts it here: no racer drives over the line.
        if (c.type != RaceType::TimeTrial) {
            EXPECT_TRUE(race->raceStarted);
        }
        EXPECT_EQ(static_cast<bool>(sound->bgmAudio), c.atGo);
    }
}

TEST_F(RaceManagerTest, TheGridCameraShowsTheGridAndThePlayerCameraTheCountdown) {
    for (bool grid : {true, false}) {
        SCOPED_TRACE(grid ? "starting grid" : "straight to the countdown");
        ResetEngine();
        SetUp();
        BuildTrack();
        GameObject* go = GameObject::Create("CameraManager");
        // Kept inactive until all three cameras are assigned, so the camera manager does not wake
        // with empty references.
        go->SetActive(false);
        auto* cameras = go->AddComponent<CameraManager>();
        auto camera = [&](const char* name) {
            GameObject* c = GameObject::Create(name);
            c->transform()->SetParent(go->transform());
            return c->AddComponent<Camera>();
        };
        cameras->startingGridCamera = camera("Grid");
        cameras->playerCamera = camera("Player");
        cameras->cinematicCamera = camera("Cinematic");
        go->SetActive(true);
        MakeRace([&](RaceManager& r) { r.showStartingGrid = grid; });
        Frame();
        // One flag decides both checks, so exactly one of the grid and player cameras is on in
        // each pass.
        EXPECT_EQ(cameras->startingGridCamera->enabled(), grid);
        EXPECT_EQ(cameras->playerCamera->enabled(), !grid);
        EXPECT_FALSE(cameras->cinematicCamera->enabled());
    }
}

TEST_F(RaceManagerTest, APausedRaceFreezesTheCountdown) {
    BuildTrack();
    MakeRaceUI();
    MakeRace();
    // "3" is shown from about 4 s to 5 s, so this stops in the middle of it.
    Simulate(4.5f);
    ASSERT_EQ(ui->racingUI.countdown->text, "3");
    race->PauseRace();
    // Ten seconds would be ample to finish the countdown, but with the time scale at zero its
    // waits do not advance.
    Simulate(10);
    EXPECT_EQ(ui->racingUI.countdown->text, "3");
    EXPECT_FALSE(race->raceStarted);
    race->PauseRace();
    // About 2.5 s of the countdown were left when the pause began, so 3 s is enough.
    Simulate(3);
    EXPECT_TRUE(race->raceStarted);
}

// ---- end of the race ----------------------------------------------------------------------------------

TEST_F(RaceManagerTest, EndRaceShowsRaceCompletedAndCompletesThreeSecondsLater) {
    // With automatic replay on but no frames recorded, the race must end in Complete just the
    // same, not in Replay.
    for (bool autoReplay : {false, true}) {
        SCOPED_TRACE(autoReplay ? "automatic replay without recorded frames" : "no automatic replay");
        ResetEngine();
        SetUp();
        BuildTrack();
        MakeRaceUI();
        MakeRace([&](RaceManager& r) {
            r.countdownDelay = 0;
            r.countdownFrom = 0;
            r.autoStartReplay = autoReplay;
        });
        // With no delay and no numbers the race starts after about a second.
        Simulate(2);
        ASSERT_TRUE(race->raceStarted);
        ui->racingUI.rank->text = "1/4";

        race->EndRace(2);
        EXPECT_TRUE(race->raceCompleted);
        EXPECT_EQ(ui->racingUI.finishedText->text, "RACE COMPLETED");
        EXPECT_TRUE(ui->racingUI.finishedText->gameObject()->activeInHierarchy());
        EXPECT_FALSE(ui->racingUI.rank->gameObject()->activeSelf());
        // raceCompleted is set at once, but the state stays Racing for 3 s. The checks fall at 2.9
        // s and 3.1 s.
        Simulate(2.9f);
        EXPECT_EQ(race->_raceState, RaceState::Racing);
        Simulate(0.2f);
        EXPECT_EQ(race->_raceState, RaceState::Complete);
        // Pausing is refused from now on.
        race->PauseRace();
        EXPECT_EQ(race->_raceState, RaceState::Complete);
        EXPECT_EQ(Time::timeScale(), 1);
    }
}

TEST_F(RaceManagerTest, ASecondEndRacePaysNothingMore) {
    BuildTrack();
    MakeRace([](RaceManager& r) {
        r.showStartingGrid = true;
        // The first entry belongs to first place, which is why the test ends the race with rank 1.
        r.raceRewards = {{1500, "", ""}};
    });
    Frame();
    race->EndRace(1);
    race->EndRace(1);
    // Paid during the call itself, before any frame. A second payment would make 3000.
    EXPECT_EQ(Store::GetInt("Currency"), 1500);
    // The repeated call must not keep the race from completing after its usual 3 s.
    Simulate(3.5f);
    EXPECT_EQ(race->_raceState, RaceState::Complete);
}

}  // namespace
}  // namespace nl::racetest
