// The run-up of a time trial: who drives to the line, the clocks before it, the start at the line and
// the run-up's own removal.
#include <gtest/gtest.h>

#include <string>

#include "control/input_manager.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "race/race_fixture.h"
#include "race/time_trial_config.h"
#include "vehicle/car_controller.h"

namespace nl::racetest {
namespace {

using RaceType = RaceManager::RaceType;
using RaceState = RaceManager::RaceState;

// Puts a player car into a time trial on a freshly built track and checks what reaching the line
// changes: the driver, the race clocks, the countdown text and the presence of TimeTrialConfig. A
// test calls SpawnTrial first, because that fills the line, player and config pointers the other
// helpers use. Time then passes through Simulate or Frame. The line is reached either by
// CrossLine, which calls the trigger handler directly, or by moving the rigidbody through the
// trigger box.
class TimeTrialTest : public RaceFixture {
  protected:
    // Starts with a new engine, so a test can call it repeatedly, and each call replaces the
    // pointers left from the scene before.
    void SpawnTrial(bool autoDrive) {
        ResetEngine();
        SetUp();
        BuildTrack();
        GameObject::Create("InputManager")->AddComponent<InputManager>();  // the player's driver needs one
        line = GameObject::Create("Line");
        line->tag = "FinishLine";
        line->transform()->SetPosition(NodePosition(0));
        line->transform()->SetRotation(Quaternion::LookRotation(StartDirection()));
        auto* box = line->AddComponent<BoxCollider>();
        box->SetTrigger(true);
        // The look rotation turns local z along the start direction, so the box reaches 10 m to
        // either side of the line but only 0.25 m before and behind it.
        box->size = Vector3(20, 6, 0.5f);
        MakeRaceUI();
        MakeRankManager();
        MakeRace(
            [&](RaceManager& r) {
                r._raceType = RaceType::TimeTrial;
                r.timeTrialAutoDrive = autoDrive;
            },
            true);
        Frame();
        player = Player();
        ASSERT_NE(player, nullptr);
        config = player->GetComponent<TimeTrialConfig>();
        ASSERT_NE(config, nullptr);
    }

    PlayerControl* Human() const { return player->GetComponent<PlayerControl>(); }
    OpponentControl* Computer() const { return player->GetComponent<OpponentControl>(); }
    // A missing OpponentControl counts as not driving, and so does one that is enabled together
    // with the player's control.
    bool ComputerDrives() const { return Computer() && Computer()->enabled() && !Human()->enabled(); }
    void CrossLine() {
        player->GetComponent<TimeTrialConfig>()->OnTriggerEnter(line->GetComponent<Collider>());
    }

    LogCapture quiet;  // the wheel-less car controllers complain about their wheels
    GameObject* line = nullptr;
    Statistics* player = nullptr;
    // Not cleared when the component goes, so checks for its removal ask the player again instead
    // of reading this pointer.
    TimeTrialConfig* config = nullptr;
};

TEST_F(TimeTrialTest, TheRunUpIsDrivenByTheComputerOrThePlayerAndTheLineHandsOverToThePlayer) {
    for (bool autoDrive : {true, false}) {
        SCOPED_TRACE(autoDrive ? "auto drive" : "the player drives to the line");
        SpawnTrial(autoDrive);
        EXPECT_EQ(race->_raceState, RaceState::Racing);
        EXPECT_TRUE(player->GetComponent<Car_Controller>()->controllable);
        EXPECT_EQ(ComputerDrives(), autoDrive);
        EXPECT_EQ(ui->racingUI.raceInfo->text, autoDrive ? "Auto Drive..." : "");

        Simulate(1);
        CrossLine();
        EXPECT_TRUE(Human()->enabled());
        EXPECT_FALSE(ComputerDrives());
        EXPECT_EQ(ui->racingUI.countdown->text, "GO!");
        EXPECT_TRUE(race->raceStarted);
    }
}

TEST_F(TimeTrialTest, TheClocksStayAtZeroUntilTheLine) {
    SpawnTrial(false);
    EXPECT_FALSE(race->raceStarted);
    Simulate(2);
    EXPECT_EQ(player->lapTimeCounter, 0);
    EXPECT_EQ(player->totalTimeCounter, 0);

    CrossLine();
    Simulate(0.5f);
    EXPECT_NEAR(player->lapTimeCounter, 0.5f, 0.001f);
    EXPECT_NEAR(player->totalTimeCounter, 0.5f, 0.001f);
    EXPECT_EQ(player->lap, 1);  // the crossing at the start is no lap
}

TEST_F(TimeTrialTest, TheRunUpRemovesItselfOneSecondAfterTheStartAndStartsOnce) {
    SpawnTrial(true);
    Simulate(0.5f);
    // Only the line starts it.
    GameObject* wall = GameObject::Create("Wall");
    config->OnTriggerEnter(wall->AddComponent<BoxCollider>());
    EXPECT_FALSE(config->runningRoutine);
    EXPECT_FALSE(race->raceStarted);

    CrossLine();
    EXPECT_TRUE(config->runningRoutine);
    Simulate(0.5f);
    const float clock = player->totalTimeCounter;
    CrossLine();  // a second contact while the start runs does not start over
    // Had the second contact set the clock back to zero, it would now hold a single frame's time,
    // well below the value saved after half a second.
    Frame();
    EXPECT_GT(player->totalTimeCounter, clock);
    Simulate(0.3f);
    EXPECT_NE(player->GetComponent<TimeTrialConfig>(), nullptr);
    EXPECT_EQ(ui->racingUI.countdown->text, "GO!");
    // About 0.8 s had passed at the checks above and 1.1 s have now. A start begun again by the
    // second contact at 0.5 s would last until 1.5 s and fail here.
    Simulate(0.3f);
    EXPECT_EQ(player->GetComponent<TimeTrialConfig>(), nullptr);
    EXPECT_EQ(ui->racingUI.countdown->text, "");
}

TEST_F(TimeTrialTest, DrivingThroughTheLineStartsTheTrial) {
    SpawnTrial(false);
    auto* body = player->GetComponent<Rigidbody>();
    body->SetUseGravity(false);
    body->SetPosition(body->position() + Vector3(0, 0.3f, 0));
    // 20 m behind the line at 10 m/s.
    for (int i = 0; i < 150 && race->raceStarted == false; ++i) {
        // Set before each frame so that no loss of speed adds up. If the line never fires, the
        // loop ends after 150 frames and the check below fails.
        body->SetVelocity(StartDirection() * 10);
        Frame();
    }
    EXPECT_TRUE(race->raceStarted);
    EXPECT_EQ(player->lap, 1);
    Simulate(1.2f);
    EXPECT_EQ(player->GetComponent<TimeTrialConfig>(), nullptr);
}

}  // namespace
}  // namespace nl::racetest
