// The racer's scorekeeper: node registration and lap counting at the line, the last lap and the finish,
// best laps in the store, the race clocks per race type, wrong-way and flip detection, checkpoints and
// speed traps, and the lap knockout rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"
#include "platform/storage/key_value_store.h"
#include "race/checkpoint.h"
#include "race/race_fixture.h"
#include "vehicle/car_controller.h"

namespace nl::racetest {
namespace {

using RaceType = RaceManager::RaceType;
using RaceState = RaceManager::RaceState;

// The tests drive the racer by hand. Its progress tracker is off, so PassNodes decides which nodes
// register, and CrossLine calls the trigger handler without physics. SpawnRace throws the old
// scene away and refills the members below, so a racer or trigger pointer taken before another
// SpawnRace in the same test must not be used after it.
class StatisticsTest : public RaceFixture {
  protected:
    // A race on the fixture track with the interface and the rank manager, waiting on its starting grid
    // (no countdown). `racers` spawn; the player is on the pole. Its progress tracker is switched off so
    // the test puts the look-ahead target wherever a node should (or should not) register.
    Statistics* SpawnRace(RaceType type, const std::function<void(RaceManager&)>& configure = {},
                          int racers = 1, bool withCar = false) {
        // Many tests call SpawnRace in a loop, so the reset and SetUp are repeated here on top of
        // the SetUp gtest runs before the test body. The order matters: beforeSpawn hangs its
        // triggers under the track's checkpoints object, so it needs BuildTrack first, and the
        // triggers have to be in the scene before MakeRace spawns the racers.
        ResetEngine();
        SetUp();
        BuildTrack();
        finishLine = Trigger("FinishLine", "FinishLine");
        if (beforeSpawn) beforeSpawn();
        MakeRaceUI();
        MakeRankManager();
        MakeRace(
            [&](RaceManager& r) {
                r._raceType = type;
                r.showStartingGrid = true;
                r.totalRacers = racers;
                r.playerStartRank = 1;
                r.totalLaps = 3;
                // Runs after the defaults, so a test can replace them: the best-lap test turns the
                // 3 laps into 8.
                if (configure) configure(r);
            },
            withCar);
        Frame();
        player = Player();
        EXPECT_NE(player, nullptr);
        // gtest's ASSERT macros can't be used in a function that returns a value, so a missing
        // player is reported with EXPECT and handed back as null. Callers wrap the call in
        // ASSERT_NE to stop there.
        if (!player) return nullptr;
        Freeze(player);
        return player;
    }

    // The racer's target stops following the circuit and goes out of reach of every node.
    static void Freeze(Statistics* racer) {
        // The tracker goes off before the target is moved; while enabled it would put the target
        // back on the circuit. SpawnRace does this for the player, so a test that drives a rival
        // has to call Freeze on it too.
        racer->GetComponent<ProgressTracker>()->SetEnabled(false);
        racer->target->transform()->SetPosition(Vector3(0, 200, 0));
    }

    // A trigger volume tagged `tag`, away from the track.
    GameObject* Trigger(const std::string& name, const std::string& tag) {
        GameObject* go = GameObject::Create(name);
        go->tag = tag;
        // Fifty units below the origin no racer touches the volume by accident. Tests pass its
        // collider to OnTriggerEnter themselves, or move it onto the track first.
        go->transform()->SetPosition(Vector3(0, -50, 0));
        go->AddComponent<BoxCollider>()->SetTrigger(true);
        return go;
    }

    // The look-ahead target visits nodes [from, to) one frame each, then leaves.
    void PassNodes(Statistics* racer, int from, int to) {
        // The range is half open: (0, 1) visits node 0 alone, and equal bounds visit nothing and
        // just park the target. The index does not wrap, so `to` may be kPathNodes at most. The
        // frame after each move gives the racer the chance to notice the target there before it
        // moves on.
        for (int i = from; i < to; ++i) {
            racer->target->transform()->SetPosition(nodes[static_cast<size_t>(i)]->position() +
                                                    Vector3(0, 0, 1));
            Frame();
        }
        racer->target->transform()->SetPosition(Vector3(0, 200, 0));
    }
    void DriveLap(Statistics* racer) {
        // Starts at the node the racer is waiting for, so a partly driven lap is completed rather
        // than begun again. The frames spent here also advance the clocks once the race has
        // started.
        PassNodes(racer, racer->currentNodeNumber, kPathNodes);
        CrossLine(racer);
    }
    // No frame passes inside, so two calls in a row look like two colliders reporting the line in
    // the same step.
    void CrossLine(Statistics* racer) { racer->OnTriggerEnter(finishLine->GetComponent<Collider>()); }

    // How often `message` is on the race-info line or waiting for it.
    int Shown(const std::string& message) const {
        // Adds the line on display to the queue behind it, because a message sent while another is
        // showing may still be waiting. The same text shown once and queued once gives 2.
        int n = ui->racingUI.raceInfo->text == message ? 1 : 0;
        return n + static_cast<int>(std::count(ui->raceInfos.begin(), ui->raceInfos.end(), message));
    }
    // Both places are emptied; text left in either would be counted by the next Shown.
    void ClearMessages() {
        ui->racingUI.raceInfo->text.clear();
        ui->raceInfos.clear();
    }

    GameObject* finishLine = nullptr;
    Statistics* player = nullptr;
    // Stays set for later SpawnRace calls. A callback that captures a test's locals by reference
    // has to be cleared before those locals go out of scope.
    std::function<void()> beforeSpawn;
};

// ---- nodes and laps -------------------------------------------------------------------------------------

TEST_F(StatisticsTest, StartUpFindsThePathAndBeginsLapOne) {
    ASSERT_NE(SpawnRace(RaceType::Circuit), nullptr);
    ASSERT_EQ(player->path.size(), static_cast<size_t>(kPathNodes));
    for (int i = 0; i < kPathNodes; ++i)
        EXPECT_EQ(player->path[static_cast<size_t>(i)].get(), nodes[static_cast<size_t>(i)]);
    EXPECT_EQ(player->passednodes, std::vector<bool>(kPathNodes, false));
    // No node is marked as passed yet, but the pointer is already set, so a respawn before the
    // first node has somewhere to put the racer.
    EXPECT_EQ(player->lastPassedNode.get(), nodes[0]);
    EXPECT_EQ(player->lap, 1);
    EXPECT_FALSE(player->infiniteLaps);
}

TEST_F(StatisticsTest, NodesRegisterInOrderFromTheLookAheadTarget) {
    ASSERT_NE(SpawnRace(RaceType::Circuit), nullptr);
    // Node 2 is not the next one: nothing happens.
    PassNodes(player, 2, 3);
    EXPECT_EQ(player->currentNodeNumber, 0);

    PassNodes(player, 0, 1);
    EXPECT_EQ(player->currentNodeNumber, 1);
    EXPECT_TRUE(player->passednodes[0]);
    EXPECT_EQ(player->lastPassedNode.get(), nodes[kPathNodes - 1]);  // the node before the first

    PassNodes(player, 1, 4);
    EXPECT_EQ(player->currentNodeNumber, 4);
    // The pointer trails by one: nodes 1 to 3 have just registered, the next one due is 4, and
    // lastPassedNode is node 2, not node 3.
    EXPECT_EQ(player->lastPassedNode.get(), nodes[2]);
    EXPECT_FALSE(player->passedAllNodes);

    PassNodes(player, 4, kPathNodes);
    // The wrap to 0 and the passedAllNodes flag come from registering the last node, before the
    // line is crossed. The flag is what lets the next crossing count as a lap.
    EXPECT_EQ(player->currentNodeNumber, 0);  // round again
    EXPECT_TRUE(player->passedAllNodes);
}

TEST_F(StatisticsTest, OnlyACrossingAfterTheLastNodeCountsALap) {
    struct Case {
        const char* name;
        int nodesPassed;
        int crossings;
        int expectedLap;
    } cases[] = {
        {"the start, no node passed yet", 0, 1, 1},
        {"a shortcut: every node but the last", kPathNodes - 1, 1, 1},
        {"a whole lap", kPathNodes, 1, 2},
        {"a whole lap, the line reported twice in one step (two colliders)", kPathNodes, 2, 2},
    };
    // Laps start at 1, so 1 means the crossing was ignored. In the last case the first call takes
    // the lap to 2 and the second must find it already counted; otherwise the result would be 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(SpawnRace(RaceType::Circuit), nullptr);
        PassNodes(player, 0, c.nodesPassed);
        for (int k = 0; k < c.crossings; ++k) CrossLine(player);
        EXPECT_EQ(player->lap, c.expectedLap);
    }
}

TEST_F(StatisticsTest, ACarWithTwoCollidersDrivingThroughTheLineCountsOneLap) {
    ASSERT_NE(SpawnRace(RaceType::Circuit), nullptr);
    // A second solid part on the racer: the line now touches two colliders of the same body.
    GameObject* cabin = GameObject::Create("Cabin");
    cabin->transform()->SetParent(player->transform(), false);
    auto* cabinBox = cabin->AddComponent<BoxCollider>();
    cabinBox->center = Vector3(0, 1.5f, 0);
    cabinBox->size = Vector3(2, 1, 4);  // as long as the body: both reach the line in the same step

    PassNodes(player, 0, kPathNodes);
    ASSERT_TRUE(player->passedAllNodes);

    // The line across the first straight, ahead of the racer; the racer slides through it.
    finishLine->transform()->SetPosition(player->transform()->position() + StartDirection() * 6);
    // Turned to face along the straight, so the 20 wide side spans the road and the 0.5 deep side
    // lies in the direction of travel.
    finishLine->transform()->SetRotation(Quaternion::LookRotation(StartDirection()));
    finishLine->GetComponent<BoxCollider>()->size = Vector3(20, 6, 0.5f);
    auto* body = player->GetComponent<Rigidbody>();
    body->SetUseGravity(false);
    // A hundred frames of 0.02 s at 10 m/s is about 20 units, enough to cover the 6 up to the line
    // and leave it well behind. Setting the velocity again before every frame keeps contacts and
    // drag from slowing the racer.
    for (int i = 0; i < 100; ++i) {
        body->SetVelocity(StartDirection() * 10);
        Frame();
    }
    // The racer starts at -6 on this measure. A racer that got stuck and a lap that was not
    // counted both leave the lap at 1; this check tells them apart.
    EXPECT_GT(
        Vector3::Dot(player->transform()->position() - finishLine->transform()->position(), StartDirection()),
        3)
        << "the racer did not get through the line";
    EXPECT_EQ(player->lap, 2);
}

TEST_F(StatisticsTest, TheLastLapIsAnnouncedAndTheLapAfterItFinishes) {
    ASSERT_NE(SpawnRace(RaceType::Circuit), nullptr);
    struct Step {
        int lap;
        bool finalLapShown;
        bool finished;
    } steps[] = {{2, false, false}, {3, true, false}, {4, false, true}};
    // With 3 laps in the race, the crossing into lap 3 announces the last lap and the crossing
    // into lap 4 finishes, so a finished racer's lap stands one above totalLaps. Messages are
    // cleared before each lap, so an earlier announcement can't satisfy a later step.
    for (const Step& s : steps) {
        SCOPED_TRACE("crossing into lap " + std::to_string(s.lap));
        ClearMessages();
        DriveLap(player);
        EXPECT_EQ(player->lap, s.lap);
        EXPECT_EQ(Shown("Final Lap!"), s.finalLapShown ? 1 : 0);
        EXPECT_EQ(player->finishedRace, s.finished);
        EXPECT_EQ(race->raceCompleted, s.finished);  // the player's finish ends the race
    }
    // Finished: further crossings count nothing.
    DriveLap(player);
    EXPECT_EQ(player->lap, 4);
}

TEST_F(StatisticsTest, ATimeTrialNeverFinishesByLaps) {
    ASSERT_NE(SpawnRace(RaceType::TimeTrial), nullptr);
    EXPECT_TRUE(player->infiniteLaps);
    ClearMessages();
    // Four laps with totalLaps still at 3: a circuit race would have finished on the third of
    // them.
    for (int k = 0; k < 4; ++k) DriveLap(player);
    EXPECT_EQ(player->lap, 5);
    EXPECT_FALSE(player->finishedRace);
    EXPECT_EQ(Shown("Final Lap!"), 0);
}

TEST_F(StatisticsTest, AFinishedOpponentDrivesOnUnderTheComputerOrStops) {
    for (bool continueAfterFinish : {true, false}) {
        SCOPED_TRACE(continueAfterFinish ? "continue after finish" : "stop after finish");
        ASSERT_NE(
            SpawnRace(
                RaceType::Circuit, [&](RaceManager& r) { r.continueAfterFinish = continueAfterFinish; }, 2),
            nullptr);
        Statistics* rival = RacerNamed("Rival1");
        ASSERT_NE(rival, nullptr);
        Freeze(rival);
        // Put on its last lap by hand, so a single DriveLap takes it to 4 and finishes it while
        // the player is still on lap 1.
        rival->lap = 3;
        DriveLap(rival);
        EXPECT_TRUE(rival->finishedRace);
        EXPECT_FALSE(race->raceCompleted);  // only the player's finish ends the race
        auto* ai = rival->GetComponent<OpponentControl>();
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(ai->enabled(), continueAfterFinish);
    }
}

TEST_F(StatisticsTest, FinishingHandsThePlayersCarToTheComputer) {
    ASSERT_NE(SpawnRace(RaceType::Circuit), nullptr);
    ASSERT_EQ(player->GetComponent<OpponentControl>(), nullptr);
    player->lap = 3;
    DriveLap(player);
    ASSERT_TRUE(player->finishedRace);
    EXPECT_FALSE(player->GetComponent<PlayerControl>()->enabled());
    // The player had no OpponentControl before the finish, so finishing has to add one as well as
    // enable it. PlayerMode later switches that same component off without removing it, which is
    // why the pointer can still be used below.
    auto* ai = player->GetComponent<OpponentControl>();
    ASSERT_NE(ai, nullptr);
    EXPECT_TRUE(ai->enabled());

    // And back, as a time trial's start does.
    player->PlayerMode();
    EXPECT_TRUE(player->GetComponent<PlayerControl>()->enabled());
    EXPECT_FALSE(ai->enabled());
}

// ---- best laps ------------------------------------------------------------------------------------------

TEST_F(StatisticsTest, TheBestLapIsStoredPerTrackAndAnnouncedWhenItIsNew) {
    // Five laps are driven below. With the fixture's 3 the player would finish at the third
    // crossing and the last two laps would not count.
    ASSERT_NE(SpawnRace(RaceType::Circuit, [](RaceManager& r) { r.totalLaps = 8; }), nullptr);
    struct Lap {
        float time;
        int announced;
        float best;
    } laps[] = {{50, 1, 50}, {60, 0, 50}, {45, 1, 45}, {45, 0, 45}, {47.5f, 0, 45}};
    // A new best has to be strictly faster: 50 is the first, 60 is slower, 45 beats 50, the second
    // 45 only equals it and 47.5 is slower again.
    for (const Lap& l : laps) {
        SCOPED_TRACE("a lap of " + std::to_string(l.time) + " s");
        ClearMessages();
        PassNodes(player, 0, kPathNodes);
        // The race is not started, so the clock stands still and the line sees exactly this value.
        // It is set after the nodes are passed and before the crossing that reads it.
        player->lapTimeCounter = l.time;
        CrossLine(player);
        EXPECT_EQ(Shown("New best time!"), l.announced);
        EXPECT_FLOAT_EQ(player->bestLapCounter, l.best);
        EXPECT_EQ(player->bestLapTime, RaceManager::FormatTime(l.best));
        EXPECT_FLOAT_EQ(player->prevLapCounter, l.time);
        // The record is stored twice, as a number and as formatted text, and the two have to
        // change together.
        EXPECT_FLOAT_EQ(Store::GetFloat("BestTimeFloatTestTrack"), l.best);
        EXPECT_EQ(Store::GetString("BestTimeTestTrack"), RaceManager::FormatTime(l.best));
        EXPECT_EQ(player->lapTimeCounter, 0);
    }
}

TEST_F(StatisticsTest, TheFirstBestLapIsAnnouncedOnceWhateverTheClockReads) {
    // A clock below zero at the line (an elimination clock runs on) is the reading stored as it is.
    for (float reading : {42.0f, -3.0f}) {
        SCOPED_TRACE("clock at the line: " + std::to_string(reading));
        ASSERT_NE(SpawnRace(RaceType::Circuit), nullptr);
        ClearMessages();
        PassNodes(player, 0, kPathNodes);
        player->lapTimeCounter = reading;
        CrossLine(player);
        EXPECT_EQ(Shown("New best time!"), 1);
        // Checks that the key exists rather than what it holds: a reading of -3 is a stored best
        // like any other, so the value's sign can't be used to tell whether there is a record.
        EXPECT_TRUE(Store::HasKey("BestTimeFloatTestTrack"));
    }
}

TEST_F(StatisticsTest, AStoredBestFromAnEarlierRaceMustBeBeatenToBeReplaced) {
    ASSERT_NE(SpawnRace(RaceType::Circuit), nullptr);
    // Written after the racer has started, so the comparison at the line has to read the store
    // then and not rely on a value taken at spawn.
    Store::SetFloat("BestTimeFloatTestTrack", 40);
    Store::SetString("BestTimeTestTrack", RaceManager::FormatTime(40));
    ClearMessages();
    PassNodes(player, 0, kPathNodes);
    player->lapTimeCounter = 44;
    CrossLine(player);
    EXPECT_EQ(Shown("New best time!"), 0);
    EXPECT_FLOAT_EQ(Store::GetFloat("BestTimeFloatTestTrack"), 40);
    EXPECT_FLOAT_EQ(player->bestLapCounter, 44);  // the race's own best is still this lap

    // 39 beats both the stored 40 and this race's own 44, so the number and the text in the store
    // are replaced and the message appears.
    PassNodes(player, 0, kPathNodes);
    player->lapTimeCounter = 39;
    CrossLine(player);
    EXPECT_EQ(Shown("New best time!"), 1);
    EXPECT_FLOAT_EQ(Store::GetFloat("BestTimeFloatTestTrack"), 39);
    EXPECT_EQ(Store::GetString("BestTimeTestTrack"), "00:39:00");
}

TEST_F(StatisticsTest, OpponentsKeepABestLapButStoreNothing) {
    ASSERT_NE(SpawnRace(RaceType::Circuit, {}, 2), nullptr);
    Statistics* rival = RacerNamed("Rival1");
    ASSERT_NE(rival, nullptr);
    Freeze(rival);
    PassNodes(rival, 0, kPathNodes);
    rival->lapTimeCounter = 30;
    CrossLine(rival);
    EXPECT_EQ(rival->lap, 2);
    EXPECT_FLOAT_EQ(rival->bestLapCounter, 30);
    // A lap of 30 would be a record on an empty store if the player had driven it. The rival's
    // best stays on its own Statistics.
    EXPECT_FALSE(Store::HasKey("BestTimeFloatTestTrack"));
    EXPECT_FALSE(Store::HasKey("BestTimeTestTrack"));
}

// ---- clocks ---------------------------------------------------------------------------------------------

TEST_F(StatisticsTest, ClocksRunOnlyOnceTheRaceHasStartedAndTheirTextsAlways) {
    ASSERT_NE(SpawnRace(RaceType::Circuit), nullptr);
    Simulate(1);
    EXPECT_EQ(player->lapTimeCounter, 0);
    EXPECT_EQ(player->totalTimeCounter, 0);
    EXPECT_EQ(player->currentLapTime, "00:00:00");
    EXPECT_EQ(player->totalRaceTime, "00:00:00");

    race->raceStarted = true;
    Simulate(1.5f);
    EXPECT_NEAR(player->lapTimeCounter, 1.5f, 0.001f);
    EXPECT_NEAR(player->totalTimeCounter, 1.5f, 0.001f);
    EXPECT_EQ(player->currentLapTime, RaceManager::FormatTime(player->lapTimeCounter));

    // A new lap restarts the lap clock, not the race clock.
    DriveLap(player);
    // Exactly zero, because DriveLap ends with the crossing and no frame follows it. The race
    // clock did grow during the frames spent passing nodes, hence more than 1.5.
    EXPECT_EQ(player->lapTimeCounter, 0);
    EXPECT_GT(player->totalTimeCounter, 1.5f);
    EXPECT_EQ(player->prevLapTime, RaceManager::FormatTime(player->prevLapCounter));

    // Finished: the clocks stop, the texts stay.
    player->finishedRace = true;
    // The flag is set directly, so the driving that normally leads to a finish can't move the
    // clocks. The exact comparison below then shows that not one frame was added.
    const float total = player->totalTimeCounter;
    Simulate(1);
    EXPECT_EQ(player->totalTimeCounter, total);
    EXPECT_EQ(player->totalRaceTime, RaceManager::FormatTime(total));
}

TEST_F(StatisticsTest, ACountingDownClockCarriesOverIntoTheNextLap) {
    struct Case {
        RaceType type;
        float expectedAfterLine;
    } cases[] = {{RaceType::Circuit, 0}, {RaceType::Checkpoints, 4.2f}};
    // On a circuit the clock measures the lap and goes back to 0 at the line. In a checkpoints
    // race it holds the time left, so the 4.2 s must survive the crossing.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        ASSERT_NE(SpawnRace(c.type), nullptr);
        PassNodes(player, 0, kPathNodes);
        player->lapTimeCounter = 4.2f;
        CrossLine(player);
        EXPECT_EQ(player->lap, 2);
        EXPECT_FLOAT_EQ(player->lapTimeCounter, c.expectedAfterLine);
    }
}

TEST_F(StatisticsTest, RunningOutOfTimeKnocksOutInACheckpointsRaceAndFinishesATimedDrift) {
    struct Case {
        const char* name;
        RaceType type;
        float startsAt;
        bool knockedOut;
        bool finished;
    } cases[] = {
        {"checkpoints", RaceType::Checkpoints, 2, true, false},
        {"timed drift", RaceType::Drift, 1.5f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(SpawnRace(c.type,
                            [&](RaceManager& r) {
                                // Both limits get the same value and each race type reads its own
                                // as the starting clock, so one set-up serves both cases.
                                r.initialCheckpointTime = c.startsAt;
                                r.driftTimeLimit = c.startsAt;
                                r.timeLimit = true;
                            }),
                  nullptr);
        EXPECT_FLOAT_EQ(player->lapTimeCounter, c.startsAt);
        race->raceStarted = true;
        // Brackets the moment the time runs out: for the 2 s case nothing has happened at 1.9 s,
        // and at 2.1 s the racer is out.
        Simulate(c.startsAt - 0.1f);
        EXPECT_FALSE(player->knockedOut);
        EXPECT_FALSE(player->finishedRace);
        Simulate(0.2f);
        EXPECT_EQ(player->knockedOut, c.knockedOut);
        EXPECT_EQ(player->finishedRace, c.finished);
        if (c.knockedOut) {
            EXPECT_EQ(ui->failTitle->text, "TIMED OUT");
        }
        if (c.finished) {
            EXPECT_TRUE(race->raceCompleted);
        }
        // The clock has stopped where it ran out.
        const float left = player->lapTimeCounter;
        // The clock goes down in whole frames, so it may stop slightly below zero rather than
        // exactly on it.
        EXPECT_LE(left, 0);
        Simulate(0.5f);
        EXPECT_EQ(player->lapTimeCounter, left);
    }
}

TEST_F(StatisticsTest, AnUntimedDriftCountsUp) {
    // Without the limit a drift clock starts at 0 and rises, so there is no moment at which time
    // ends the race.
    ASSERT_NE(SpawnRace(RaceType::Drift, [](RaceManager& r) { r.timeLimit = false; }), nullptr);
    EXPECT_EQ(player->lapTimeCounter, 0);
    race->raceStarted = true;
    Simulate(1);
    EXPECT_NEAR(player->lapTimeCounter, 1, 0.001f);
    EXPECT_FALSE(player->finishedRace);
}

// ---- wrong way and flips --------------------------------------------------------------------------------

TEST_F(StatisticsTest, WrongWayIsFlaggedAfterOneSecondInsideTheBand) {
    struct Case {
        float targetHeading;
        float racerHeading;
        float speed;    ///< m/s
        float seconds;  ///< s of the condition
        bool flagged;
    } cases[] = {
        {0, 200, 6, 1.1f, true},  {0, 200, 6, 0.9f, false},
        {0, 250, 6, 3, false},  // 110 the other way round
        {250, 0, 6, 3, false},    {0, 110, 6, 3, false},
        {0, 120, 6, 1.1f, true},  {0, 230, 6, 1.1f, true},
        {0, 231, 6, 3, false},    {200, 0, 6, 1.1f, true},
        {0, 180, 4.9f, 3, false}, {10, 190, 5.1f, 1.1f, true},
    };
    // The cases bracket three thresholds. For the plain difference of the two headings, 110 is
    // outside, 120 and 230 are inside and 231 is outside. For speed, 4.9 is too slow and 5.1 is
    // enough. For duration, 0.9 s is too short and 1.1 s is enough. The flag needs all three at
    // once.
    for (const Case& c : cases) {
        SCOPED_TRACE("target " + std::to_string(c.targetHeading) + ", racer " +
                     std::to_string(c.racerHeading) + ", " + std::to_string(c.speed) + " m/s for " +
                     std::to_string(c.seconds) + " s");
        ASSERT_NE(SpawnRace(RaceType::Circuit), nullptr);
        auto* body = player->GetComponent<Rigidbody>();
        body->SetUseGravity(false);
        // Lifted clear of the track with gravity off, so no contact changes the heading or speed
        // during the wait.
        player->transform()->SetPosition(Vector3(0, 20, 0));
        player->transform()->SetRotation(Quaternion::Euler(0, c.racerHeading, 0));
        player->target->transform()->SetRotation(Quaternion::Euler(0, c.targetHeading, 0));
        // Rounded, not truncated: 1.1 / 0.02 should give 55 frames, but in floating point the
        // quotient can land just under a whole number and lose one.
        const int frames = static_cast<int>(std::lround(c.seconds / 0.02f));
        for (int i = 0; i < frames; ++i) {
            body->SetVelocity(player->transform()->forward() * c.speed);
            body->SetAngularVelocity(Vector3::zero);
            Frame();
        }
        EXPECT_EQ(player->goingWrongway, c.flagged);

        // Unflagged the frame after the condition ends.
        body->SetVelocity(Vector3::zero);
        Frame();
        Frame();
        EXPECT_FALSE(player->goingWrongway);
    }
}

TEST_F(StatisticsTest, AFlippedRacerAsksForARespawnAfterFiveSeconds) {
    struct Case {
        float roll;
        bool forceWrongway;  // race setting, with the racer flagged as going the wrong way
        bool respawned;
    } cases[] = {
        {180, false, true}, {90, false, true},   {81, false, true},  {279, false, true},
        {80, false, false}, {280, false, false}, {30, false, false}, {0, true, true},
    };
    // Rolls of 81 and 279 count as flipped, 80 and 280 do not, so both limits are exclusive. The
    // last case is upright and respawns purely because of the wrong-way setting.
    for (const Case& c : cases) {
        SCOPED_TRACE("roll " + std::to_string(c.roll) + (c.forceWrongway ? ", wrong way forced" : ""));
        ASSERT_NE(
            SpawnRace(RaceType::Circuit, [&](RaceManager& r) { r.forceWrongwayRespawn = c.forceWrongway; }),
            nullptr);
        race->raceStarted = true;
        auto* body = player->GetComponent<Rigidbody>();
        // A kinematic body is not moved by gravity or contacts, so any change of position below
        // comes from a respawn.
        body->SetKinematic(true);
        const Vector3 away(-30, 20, -30);
        player->transform()->SetPosition(away);
        player->transform()->SetRotation(Quaternion::Euler(0, 0, c.roll));
        auto hold = [&](float seconds) {
            for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.02f)); ++i) {
                // The racer is standing still, which would clear the wrong-way flag, so the timer
                // is pushed past its one second again before every frame.
                if (c.forceWrongway) player->wrongwayTimer = 2;  // keeps the flag on
                Frame();
            }
        };
        // 4.9 s and then 0.2 s more put the five-second limit between the two checks.
        hold(4.9f);
        EXPECT_LT(Vector3::Distance(player->transform()->position(), away), 0.01f) << "respawned too early";
        hold(0.2f);
        const Vector3 expected = player->lastPassedNode->position() + Vector3(0, 0.3f, 0);
        if (c.respawned) {
            EXPECT_LT(Vector3::Distance(player->transform()->position(), expected), 0.01f);
            // The timer restarted at the respawn, around 5 s, so at 5.1 s it can hold only a small
            // fraction of a second. Without the restart it would read about 5.1.
            EXPECT_LT(player->reviveTimer, 0.5f);  // started over
        } else {
            EXPECT_LT(Vector3::Distance(player->transform()->position(), away), 0.01f);
        }
    }
}

// ---- checkpoints and speed traps ------------------------------------------------------------------------

TEST_F(StatisticsTest, EachRaceTypeCountsOnlyItsOwnCheckpointsOncePerLap) {
    struct Case {
        const char* name;
        RaceType type;
        size_t counted;          // entries in the racer's list
        float timeAddedPerLap;   ///< s
        float speedAddedPerLap;  // mph
        const char* message;     // shown for the player, or nothing
    } cases[] = {
        {"checkpoints race", RaceType::Checkpoints, 1, 7, 0, "+ 00:07:00"},
        {"speed trap race", RaceType::SpeedTrap, 1, 0, 88, "+ 88 mph"},
        {"circuit race", RaceType::Circuit, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* trap = nullptr;
        GameObject* gate = nullptr;
        // Runs inside SpawnRace after the reset, so trap and gate are filled with objects of the
        // new scene. They are captured by reference and may be used only once SpawnRace has
        // returned.
        beforeSpawn = [&] {
            trap = Trigger("Trap", "SpeedTrap");
            trap->transform()->SetParent(checkpoints->transform());
            trap->AddComponent<Checkpoint>()->checkpointType = Checkpoint::CheckpointType::Speedtrap;
            gate = Trigger("Gate", "CheckPoint");
            gate->transform()->SetParent(checkpoints->transform());
            auto* g = gate->AddComponent<Checkpoint>();
            g->checkpointType = Checkpoint::CheckpointType::TimeCheckpoint;
            g->timeToAdd = 7;
            // Hidden for the race type: never taken.
            GameObject* hidden = Trigger("HiddenGate", "CheckPoint");
            hidden->transform()->SetParent(checkpoints->transform());
            hidden->AddComponent<Checkpoint>()->checkpointType = Checkpoint::CheckpointType::TimeCheckpoint;
            hidden->SetActive(false);
        };
        LogCapture quiet;  // the wheel-less car controller complains about its wheels
        ASSERT_NE(SpawnRace(c.type, {}, 1, true), nullptr);
        beforeSpawn = nullptr;
        // The scene holds a trap, a gate and an inactive gate. A count of 1 in the checkpoints
        // race shows that both the trap and the inactive gate were left out; a circuit race
        // collects none of the three.
        EXPECT_EQ(player->checkpoints.size(), c.counted);
        EXPECT_EQ(player->passedcheckpoints.size(), c.counted);
        player->GetComponent<Car_Controller>()->currentSpeed = 88;

        // A checkpoints race starts with time on the clock, so the gains are measured from here.
        // The race is not started, so nothing else moves the clock.
        const float clockAtStart = player->lapTimeCounter;
        ClearMessages();
        for (int lap = 1; lap <= 2; ++lap) {
            SCOPED_TRACE("lap " + std::to_string(lap));
            // The second pass hits the same triggers within the same lap and must add nothing.
            for (int pass = 0; pass < 2; ++pass) {
                player->OnTriggerEnter(trap->GetComponent<Collider>());
                player->OnTriggerEnter(gate->GetComponent<Collider>());
            }
            EXPECT_FLOAT_EQ(player->lapTimeCounter,
                            clockAtStart + c.timeAddedPerLap * static_cast<float>(lap));
            EXPECT_FLOAT_EQ(player->speedRecord, c.speedAddedPerLap * static_cast<float>(lap));
            EXPECT_EQ(player->checkpoint, c.timeAddedPerLap > 0 ? lap : 0);
            if (c.message) {
                // Messages are not cleared between laps, so the count grows with them: one after
                // lap 1, two after lap 2.
                EXPECT_EQ(Shown(c.message), lap);
            }
            // A full lap clears the passed marks, so the same gate pays again: 7 s after lap 1, 14
            // s after lap 2. Two crossings reach lap 3 of 3, so the racer is not finished yet.
            PassNodes(player, 0, kPathNodes);
            CrossLine(player);
        }
    }
}

TEST_F(StatisticsTest, FinishedOrKnockedOutRacersRegisterNoCheckpoints) {
    for (bool finished : {true, false}) {
        ASSERT_NE(SpawnRace(RaceType::Checkpoints), nullptr);
        const float clock = player->lapTimeCounter;
        (finished ? player->finishedRace : player->knockedOut) = true;
        // Called directly, so the refusal has to come from RegisterCheckpoint itself and not from
        // the trigger handler.
        player->RegisterCheckpoint(Checkpoint::CheckpointType::TimeCheckpoint, 5);
        EXPECT_EQ(player->checkpoint, 0);
        EXPECT_EQ(player->lapTimeCounter, clock);
    }
}

// ---- lap knockout ---------------------------------------------------------------------------------------

TEST_F(StatisticsTest, InALapKnockoutTheSecondToLastAtTheLineKnocksOutTheLast) {
    struct Case {
        int rankAtLine;
        bool knockout;
    } cases[] = {{3, true}, {2, false}, {1, false}, {4, false}};
    // With 4 still racing, the knockout falls when the racer ranked 3 starts a new lap, because
    // then just one is left behind it. Ranks 1 and 2 are too early, and rank 4 is the last place
    // itself.
    for (const Case& c : cases) {
        SCOPED_TRACE("ranked " + std::to_string(c.rankAtLine) + " of 4");
        ASSERT_NE(SpawnRace(RaceType::LapKnockout, {}, 4), nullptr);
        Frame();  // the ranking list is filled
        ASSERT_EQ(ranks->currentRacers, 4);
        Statistics* last = race->GetLastPlace();
        ASSERT_NE(last, nullptr);
        // The racer at the line is someone other than the last.
        Statistics* atLine = nullptr;
        for (Statistics* s : Racers())
            if (s != last) atLine = s;
        ASSERT_NE(atLine, nullptr);
        // Set by hand right before NewLap with no frame between, since the rank manager rewrites
        // the ranks as the scene runs.
        atLine->rank = c.rankAtLine;
        atLine->NewLap();
        EXPECT_EQ(last->knockedOut, c.knockout);
        // Read without a frame in between, so the knockout has to refresh the count itself: 4
        // becomes 3 inside NewLap.
        EXPECT_EQ(ranks->currentRacers, c.knockout ? 3 : 4);
        EXPECT_FALSE(atLine->knockedOut);
    }
}

}  // namespace
}  // namespace nl::racetest
