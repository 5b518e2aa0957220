// The progress tracker on a 1000 m loop: its target object, the progress point chasing the racer, the
// look-ahead target, and race completion with its rounding.
#include "race/progress_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_test_support.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "race/waypoint_circuit.h"

namespace nl {
namespace {

class ProgressTrackerTest : public scenetest::SceneTest {
  protected:
    // A 400 x 100 m rectangle with a waypoint every 50 m: 1000 m round, straight between the corners.
    void SetUp() override {
        GameObject* path = GameObject::Create("Path");
        circuit = path->AddComponent<WaypointCircuit>();
        std::vector<Vector3> points;
        for (int x = 0; x <= 400; x += 50) points.emplace_back(static_cast<float>(x), 0.0f, 0.0f);
        points.emplace_back(400.0f, 0.0f, 50.0f);
        for (int x = 400; x >= 0; x -= 50) points.emplace_back(static_cast<float>(x), 0.0f, 100.0f);
        points.emplace_back(0.0f, 0.0f, 50.0f);
        for (size_t i = 0; i < points.size(); ++i) {
            GameObject* node = GameObject::Create("Node" + std::to_string(i));
            node->transform()->SetParent(path->transform());
            node->transform()->SetPosition(points[i]);
            circuit->waypointList.items.emplace_back(node->transform());
        }
        circuit->CachePositionsAndDistances();
        circuit->numPoints = static_cast<int>(points.size());
    }

    // The race manager: nothing to spawn, so it says so and does nothing else.
    RaceManager* MakeRace(int laps) {
        LogCapture quiet;
        race = GameObject::Create("RaceManager")->AddComponent<RaceManager>();
        race->totalLaps = laps;
        race->showStartingGrid = true;
        Frame();
        race->totalLaps = laps;
        return race;
    }

    // A racer with statistics and a tracker, standing at `distance` along the route.
    ProgressTracker* MakeRacer(float distance = 10, const std::string& name = "Racer") {
        GameObject* racer = GameObject::Create(name);
        stats = racer->AddComponent<Statistics>();
        stats->racerDetails.racerName = name;
        tracker = racer->AddComponent<ProgressTracker>();
        PlaceAt(distance);
        tracker->lastPosition = racer->transform()->position();
        return tracker;
    }
    void PlaceAt(float distance) {
        tracker->transform()->SetPosition(circuit->GetRoutePoint(distance).position);
    }

    WaypointCircuit* circuit = nullptr;
    RaceManager* race = nullptr;
    Statistics* stats = nullptr;
    ProgressTracker* tracker = nullptr;
};

TEST_F(ProgressTrackerTest, TheTrackerOwnsANamedTargetAndSharesItWithTheStatistics) {
    MakeRace(3);
    MakeRacer(10, "Ada");
    GameObject* target = tracker->target.get();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->name, "pt");
    EXPECT_EQ(stats->target.get(), target);
    EXPECT_EQ(tracker->circuit.get(), circuit);
    EXPECT_EQ(tracker->_statistics.get(), stats);

    Frame();
    EXPECT_EQ(target->name, "Ada Progress Tracker");

    Destroy(tracker->gameObject());
    Frame();
    EXPECT_EQ(GameObject::Find("Ada Progress Tracker"), nullptr);
}

TEST_F(ProgressTrackerTest, AStandingRacerIsCaughtUpWithAndThenLeftAlone) {
    MakeRace(3);
    MakeRacer(60);  // 60 m along the first straight, the progress point at 0
    Simulate(0.4f);
    EXPECT_NEAR(tracker->progressDistance, 60, 0.5f);
    const float settled = tracker->progressDistance;
    Simulate(1);
    EXPECT_NEAR(tracker->progressDistance, settled, 0.01f);
    EXPECT_LE(tracker->progressDistance, 60.01f);    // it never overtakes the racer
    EXPECT_NEAR(tracker->raceCompletion, 2, 0.01f);  // 60 of 3000 m
}

// A racer spawned far from the world origin: its speed is measured from where it stands, so a car on the
// grid reads 0, and its target sits the plain look-ahead distance in front of it.
TEST_F(ProgressTrackerTest, SpeedIsMeasuredFromWhereTheRacerWasSpawned) {
    MakeRace(3);
    GameObject* racer = GameObject::Create("Far");
    racer->AddComponent<Statistics>();
    tracker = racer->AddComponent<ProgressTracker>();
    tracker->progressDistance = 300;
    racer->transform()->SetPosition(circuit->GetRoutePoint(300).position);  // (300, 0, 0)
    Simulate(0.1f);
    EXPECT_LT(tracker->speed, 0.01f);
    EXPECT_NEAR(tracker->target->transform()->position().x, 320, 0.5f);
}

TEST_F(ProgressTrackerTest, ReversingLowersProgressOnceMoreThanFiveMetresBehind) {
    MakeRace(3);
    MakeRacer(200);
    tracker->progressDistance = 200;
    Frame();
    const float completion = tracker->raceCompletion;

    // Three metres behind: within the dead band, nothing changes.
    PlaceAt(197);
    Simulate(0.2f);
    EXPECT_FLOAT_EQ(tracker->progressDistance, 200);

    // 23 m behind: the point comes back by half the gap a frame until it is within 5 m.
    PlaceAt(177);
    Simulate(0.4f);
    EXPECT_NEAR(tracker->progressDistance, 179.875f, 0.05f);  // 200 - 11.5 - 5.75 - 2.875
    EXPECT_LT(tracker->raceCompletion, completion);
}

TEST_F(ProgressTrackerTest, CompletionIsProgressOverTheWholeRace) {
    struct Case {
        const char* name;
        float progress;
        int laps;
        bool finished;
        bool knockedOut;
        float expected;
    } cases[] = {
        {"half way through three laps", 1500, 3, false, false, 50},
        {"laps that never end (time trial)", 3300, 3, false, false, 110},
        {"finished", 1500, 3, true, false, 100},
        {"knocked out: frozen", 1500, 3, false, true, 12.5f},
        {"one lap", 250, 1, false, false, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        SetUp();
        MakeRace(c.laps);
        MakeRacer(c.progress);
        Frame();  // the tracker starts
        tracker->progressDistance = c.progress;
        tracker->raceCompletion = 12.5f;
        stats->finishedRace = c.finished;
        stats->knockedOut = c.knockedOut;
        Frame();
        EXPECT_NEAR(tracker->progressDistance, c.progress, 0.01f);  // the racer stands on its progress point
        EXPECT_FLOAT_EQ(tracker->raceCompletion, c.expected);
    }
}

TEST_F(ProgressTrackerTest, CompletionIsRoundedToHundredthsHalvesToEven) {
    struct Case {
        float raw;
        float rounded;
    } cases[] = {
        {12.345f, 12.34f}, {12.355f, 12.36f}, {12.3449f, 12.34f}, {12.3451f, 12.35f},
        {50.0f, 50.0f},    {0.005f, 0.0f},    {0.015f, 0.02f},    {99.999f, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(ProgressTracker::RoundCompletion(c.raw), c.rounded);
    }
}

TEST_F(ProgressTrackerTest, TheTargetRunsAheadAlongTheRouteAndFacesItsWay) {
    MakeRace(3);
    MakeRacer(100);
    tracker->progressDistance = 100;
    tracker->lookAheadForTargetOffset = 20;
    tracker->lookAheadForSpeedOffset = 40;
    Frame();
    ASSERT_NEAR(tracker->speed, 0, 1e-4f);  // standing still
    const Vector3 aim = circuit->GetRoutePoint(120).position;
    const Vector3 heading = circuit->GetRoutePoint(140).direction;
    const Transform* target = tracker->target->transform();
    EXPECT_LT(Vector3::Distance(target->position(), aim), 0.01f);
    EXPECT_LT(Vector3::Distance(target->forward(), heading), 0.01f);

    // Past the far end (400 to 500 m), the target heads back along the top of the rectangle.
    tracker->progressDistance = 560;
    PlaceAt(560);
    tracker->lastPosition = tracker->transform()->position();
    Frame();
    EXPECT_LT(Vector3::Distance(target->forward(), Vector3(-1, 0, 0)), 0.01f);
}

TEST_F(ProgressTrackerTest, SpeedIsTheSmoothedMeasuredSpeed) {
    MakeRace(3);
    MakeRacer(100);
    tracker->progressDistance = 100;
    Frame();
    // 0.5 m a frame of 0.02 s is 25 m/s; each frame moves the smoothed speed 2% of the way.
    float expected = tracker->speed;
    for (int i = 1; i <= 10; ++i) {
        PlaceAt(100 + 0.5f * static_cast<float>(i));
        Frame();
        expected += (25 - expected) * 0.02f;
    }
    EXPECT_NEAR(tracker->speed, expected, 0.01f);
}

TEST_F(ProgressTrackerTest, WithoutARaceManagerNothingMoves) {
    MakeRacer(60);
    const Vector3 start = tracker->target->transform()->position();
    {
        LogCapture quiet;
        Simulate(0.2f);
    }
    EXPECT_EQ(tracker->progressDistance, 0);
    EXPECT_EQ(tracker->target->transform()->position(), start);
}

}  // namespace
}  // namespace nl
