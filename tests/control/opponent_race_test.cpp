// A whole race on the fixture track with nobody at the wheel: the race session spawns the shipped
// opponents, the player's car is handed to the computer as it is after a finish, and every racer must
// drive its laps on the road and finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "control/opponent_control.h"
#include "control/player_control.h"
#include "menu/player_data.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform.h"
#include "platform/storage/key_value_store.h"
#include "race/race_manager.h"
#include "race/statistics.h"

namespace nl {
namespace {

constexpr float kRaceFrame = 0.02f;

// The fixture track's centre line: straights of 100 m on x = +-40 joined by half circles of 40 m.
float DistanceFromCentreLine(const Vector3& p) {
    const float half = 50, radius = 40;
    if (p.z > half) return std::fabs(std::hypot(p.x, p.z - half) - radius);
    if (p.z < -half) return std::fabs(std::hypot(p.x, p.z + half) - radius);
    return std::fabs(std::fabs(p.x) - radius);
}

TEST(OpponentRaceTest, EveryRacerDrivenByTheComputerFinishesTheFixtureRaceOnTheRoad) {
    MemoryStore store;
    Engine engine(EngineConfig{11, {}, &store});
    engine.SetPhysics(CreateBulletWorld(engine));
    PlayerData::ResetForTests();
    LogCapture quiet;

    Json doc;
    std::string error;
    ASSERT_TRUE(ReadJsonFile(std::filesystem::path(NITROLAP_TEST_FIXTURES) / "race" / "FixtureTrack.json",
                             doc, error))
        << error;
    ASSERT_TRUE(engine.sceneManager().LoadSceneFromJson(doc, "FixtureTrack", &error)) << error;

    engine.RunFrame(kRaceFrame);  // the race manager starts and spawns the racers
    std::vector<Statistics*> racers = engine.FindObjectsOfType<Statistics>();
    ASSERT_EQ(racers.size(), 4u);
    for (Statistics* s : racers)
        if (s->CompareTag("Player")) s->AIMode();
    for (Statistics* s : racers) {
        auto* ai = s->GetComponent<OpponentControl>();
        ASSERT_NE(ai, nullptr) << s->gameObject()->name;
        EXPECT_TRUE(ai->enabled());
    }

    std::vector<float> worst(racers.size(), 0.0f);
    RaceManager* race = RaceManager::instance;
    ASSERT_NE(race, nullptr);
    const float limit = 200;
    bool allFinished = false;
    for (float t = 0; t < limit && !allFinished; t += kRaceFrame) {
        engine.RunFrame(kRaceFrame);
        allFinished = true;
        for (size_t i = 0; i < racers.size(); ++i) {
            worst[i] = std::max(worst[i], DistanceFromCentreLine(racers[i]->transform()->position()));
            allFinished = allFinished && racers[i]->finishedRace;
        }
    }
    EXPECT_TRUE(allFinished) << "not every racer finished within " << limit << " s";
    EXPECT_TRUE(race->raceCompleted);
    for (size_t i = 0; i < racers.size(); ++i) {
        SCOPED_TRACE(racers[i]->racerDetails.racerName);
        EXPECT_GT(racers[i]->lap, race->totalLaps);
        EXPECT_LT(worst[i], 8) << "left the road";
        EXPECT_FALSE(racers[i]->knockedOut);
    }
}

}  // namespace
}  // namespace nl
