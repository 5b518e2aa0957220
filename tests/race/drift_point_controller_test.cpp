// Drift scoring: when a drift scores, the multiplier, banking after the car grips again, hard hits, the
// finish, and the best and longest drifts.
#include "race/drift_point_controller.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "race/race_fixture.h"
#include "vehicle/car_controller.h"

namespace nl::racetest {
namespace {

using RaceState = RaceManager::RaceState;

constexpr float kDriftMph = 2.237f;

class DriftTest : public RaceFixture {
  protected:
    // A race manager in the Racing state, the race interface with its drift line, and a car with its
    // statistics and drift scoring, floating free (no track: only its speed matters).
    void SetUp() override {
        RaceFixture::SetUp();
        race = GameObject::Create("RaceManager")->AddComponent<RaceManager>();
        race->showStartingGrid = true;
        MakeRaceUI();
        GameObject* line = GameObject::Create("DriftStatus");
        line->AddComponent<RectTransform>();
        line->transform()->SetParent(canvas->transform(), false);
        ui->driftUI.driftStatus = line->AddComponent<Text>();

        GameObject* car = GameObject::Create("Car");
        car->tag = "Player";
        body = car->AddComponent<Rigidbody>();
        body->SetUseGravity(false);
        stats = car->AddComponent<Statistics>();
        controller = car->AddComponent<Car_Controller>();
        drift = car->AddComponent<DriftPointController>();
        Frame();
        race->SwitchRaceState(RaceState::Racing);
    }

    struct Phase {
        float seconds;
        bool drifting;
        float mph = 20;
        bool penalty = false;
        bool wrongway = false;
    };
    void Drive(const Phase& p) {
        const int frames = static_cast<int>(std::lround(p.seconds / 0.02f));
        for (int i = 0; i < frames; ++i) {
            body->SetVelocity(Vector3(0, 0, p.mph / kDriftMph));
            drift->drifting = p.drifting;
            controller->onPenaltySurface = p.penalty;
            if (p.wrongway) stats->wrongwayTimer = 2;  // flagged at this frame's check
            Frame();
        }
    }
    void Hit(float relativeSpeed) {
        Collision c;
        c.relativeVelocity = Vector3(relativeSpeed, 0, 0);
        drift->OnCollisionEnter(c);
    }
    const std::string& Status() const { return ui->driftUI.driftStatus->text; }

    LogCapture quiet;  // nothing to spawn, and a car controller without wheels
    Rigidbody* body = nullptr;
    Statistics* stats = nullptr;
    Car_Controller* controller = nullptr;
    DriftPointController* drift = nullptr;
};

TEST_F(DriftTest, StartSetsUpTheScoring) {
    EXPECT_EQ(drift->stats.get(), stats);
    EXPECT_EQ(drift->controller.get(), controller);
    EXPECT_EQ(drift->rigid.get(), body);
    EXPECT_TRUE(drift->countedLastDrift);
    EXPECT_EQ(drift->driftMultiplier, 1);
    EXPECT_EQ(drift->lastMultiply, drift->multiplyRate);
}

TEST_F(DriftTest, ADriftScoresOnlyAtSpeedTheRightWayAndWhileRacing) {
    struct Case {
        const char* name;
        Phase drifting;
        RaceState state;
        bool scores;
    } cases[] = {
        {"at 20 mph", {2, true, 20}, RaceState::Racing, true},
        {"at 9 mph, below the slowest scoring speed", {2, true, 9}, RaceState::Racing, false},
        {"going the wrong way", {2, true, 20, false, true}, RaceState::Racing, false},
        {"on a penalty surface", {2, true, 20, true}, RaceState::Racing, false},
        {"paused", {2, true, 20}, RaceState::Paused, false},
        {"race complete", {2, true, 20}, RaceState::Complete, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        SetUp();
        race->SwitchRaceState(c.state);
        Drive(c.drifting);
        EXPECT_EQ(drift->currentDriftPoints > 0, c.scores);
        race->SwitchRaceState(RaceState::Racing);
        Drive({3.2f, false});
        EXPECT_EQ(drift->totalDriftPoints, c.scores ? 1000 : 0);
    }
}

TEST_F(DriftTest, ASixSecondDriftDoublesAndIsBankedThreeSecondsAfterItEnds) {
    Drive({4.9f, true});
    EXPECT_EQ(drift->driftMultiplier, 1);
    Drive({1.1f, true});
    EXPECT_EQ(drift->driftMultiplier, 2);
    EXPECT_FLOAT_EQ(drift->currentDriftPoints, 3000);
    EXPECT_NEAR(drift->currentDriftTime, 6, 0.001f);

    Drive({2.9f, false});
    EXPECT_EQ(drift->totalDriftPoints, 0);
    EXPECT_EQ(Status(), "");
    Drive({0.2f, false});
    EXPECT_EQ(drift->totalDriftPoints, 6000);
    EXPECT_EQ(Status(), "+ 6,000");
    EXPECT_EQ(ui->driftUI.driftStatus->color, Color::green);
    EXPECT_FLOAT_EQ(drift->bestDrift, 6000);
    EXPECT_NEAR(drift->longestDrift, 6, 0.001f);
    EXPECT_EQ(drift->currentDriftPoints, 0);
    EXPECT_EQ(drift->currentDriftTime, 0);
    EXPECT_EQ(drift->driftMultiplier, 1);
    EXPECT_EQ(drift->lastMultiply, drift->multiplyRate);

    // Banked once: coasting on changes nothing.
    Drive({3, false});
    EXPECT_EQ(drift->totalDriftPoints, 6000);
}

TEST_F(DriftTest, DriftingAgainWhileCoastingContinuesTheSameDrift) {
    Drive({2, true});
    Drive({2, false});
    Drive({2, true});
    EXPECT_FLOAT_EQ(drift->currentDriftPoints, 2000);
    EXPECT_EQ(drift->driftSuccessCounter, 0);
    Drive({3.1f, false});
    EXPECT_EQ(drift->totalDriftPoints, 2000);
}

TEST_F(DriftTest, TheMultiplierStopsAtItsMaximum) {
    drift->maxMultiply = 3;
    Drive({16, true});  // steps at 5 and 10 s; a third would come at 15 s
    EXPECT_EQ(drift->driftMultiplier, 3);
    Drive({3.1f, false});
    EXPECT_FLOAT_EQ(drift->totalDriftPoints, 8000 * 3);
}

TEST_F(DriftTest, APenaltySurfaceNeitherScoresNorCountsTowardsBanking) {
    Drive({1, true});
    Drive({2, false});
    const float counter = drift->driftSuccessCounter;
    ASSERT_NEAR(counter, 2, 0.001f);
    Drive({5, true, 20, true});
    EXPECT_FLOAT_EQ(drift->currentDriftPoints, 500);
    EXPECT_EQ(drift->driftSuccessCounter, counter);
    EXPECT_EQ(drift->totalDriftPoints, 0);
    Drive({1.1f, false});
    EXPECT_EQ(drift->totalDriftPoints, 500);
}

TEST_F(DriftTest, AHardHitLosesTheDriftAndHitsWithinASecondAreIgnored) {
    Drive({2, true});
    Hit(4);  // soft: the drift goes on, but the next second's hits are not looked at
    EXPECT_FLOAT_EQ(drift->currentDriftPoints, 1000);
    Drive({0.5f, true});
    Hit(9);
    EXPECT_FLOAT_EQ(drift->currentDriftPoints, 1250);
    Drive({0.6f, true});
    Hit(5);
    EXPECT_EQ(drift->currentDriftPoints, 0);
    EXPECT_EQ(drift->currentDriftTime, 0);
    EXPECT_EQ(drift->driftMultiplier, 1);
    EXPECT_EQ(Status(), "Drift Failed!");
    EXPECT_EQ(ui->driftUI.driftStatus->color, Color::red);

    // A second hit right after is ignored; the new drift keeps its points.
    Drive({0.5f, true});
    Hit(20);
    EXPECT_FLOAT_EQ(drift->currentDriftPoints, 250);
    Drive({3.1f, false});
    EXPECT_EQ(drift->totalDriftPoints, 250);  // nothing of the lost drift was banked
}

TEST_F(DriftTest, AHitWithNoDriftRunningLosesNothing) {
    Hit(30);
    EXPECT_EQ(Status(), "");
    Drive({1, true});
    Drive({3.1f, false});
    EXPECT_EQ(drift->totalDriftPoints, 500);
}

TEST_F(DriftTest, ADriftRunningAtTheFinishIsBankedOnce) {
    Drive({2, true});
    stats->finishedRace = true;
    Drive({0.02f, true});
    EXPECT_FLOAT_EQ(drift->totalDriftPoints, 1010);
    EXPECT_TRUE(drift->countedFinalDrift);
    Drive({1, true});
    EXPECT_FLOAT_EQ(drift->totalDriftPoints, 1010);
    // What is driven after the finish banks the ordinary way while the race is still on.
    Drive({3.1f, false});
    EXPECT_FLOAT_EQ(drift->totalDriftPoints, 1510);
}

TEST_F(DriftTest, TheBestDriftIsTheBestScoreMultiplierIncluded) {
    Drive({6, true});
    Drive({3.1f, false});
    ASSERT_FLOAT_EQ(drift->bestDrift, 6000);
    // 11 s: 5500 points at x3 = 16500, fewer raw points than the best score but a far better drift.
    Drive({11, true});
    Drive({3.1f, false});
    EXPECT_FLOAT_EQ(drift->bestDrift, 16500);
    EXPECT_FLOAT_EQ(drift->totalDriftPoints, 22500);
    EXPECT_NEAR(drift->longestDrift, 11, 0.001f);
    // A smaller drift changes neither.
    Drive({1, true});
    Drive({3.1f, false});
    EXPECT_FLOAT_EQ(drift->bestDrift, 16500);
    EXPECT_NEAR(drift->longestDrift, 11, 0.001f);
}

}  // namespace
}  // namespace nl::racetest
