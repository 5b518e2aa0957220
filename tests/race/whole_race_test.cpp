// A whole race on the fixture track: the race session template, the shipped car and its opponents, driven
// round three laps by a small test driver that steers at each racer's look-ahead target.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/opponent_control.h"
#include "control/player_control.h"
#include "menu/player_data.h"
#include "platform/core/log.h"
#include "platform/core/mathf.h"
#include "platform/core/time.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/key_value_store.h"
#include "platform/ui/text.h"
#include "race/race_manager.h"
#include "race/rank_manager.h"
#include "race/statistics.h"
#include "ui/race_ui.h"
#include "vehicle/car_controller.h"

namespace nl {

// Steers at the racer's look-ahead target and holds a speed the fixture's bends allow.
class TestDriver : public Behaviour {
    NL_COMPONENT(TestDriver, Behaviour)

  public:
    float cruise = 17;  ///< m/s

    static void Reflect(TypeBuilder<TestDriver>& t) { t.Field("cruise", &TestDriver::cruise); }

    // Works out steering from the target's position in the car's own space, and throttle or brake
    // from the gap between speed and cruise. Without a car, statistics or a target it returns and
    // leaves the inputs as they are.
    void Update() override {
        auto* car = GetComponent<Car_Controller>();
        auto* stats = GetComponent<Statistics>();
        if (!car || !stats || !stats->target) return;
        Vector3 local = transform()->InverseTransformPoint(stats->target->transform()->position());
        // x is sideways and z forward, so a target straight ahead gives 0 and one on the +x side a
        // positive angle, up to 180 degrees behind the car.
        float angle = std::atan2(local.x, local.z) * Mathf::Rad2Deg;
        // Scaled by full lock, then clamped: with a maxSteerAngle of 30, a target 15 degrees off
        // asks for 0.5 and one 90 degrees off for 1.
        car->steerInput = Mathf::Clamp(angle / car->maxSteerAngle, -1.0f, 1.0f);
        float speed = car->rigid ? car->rigid->velocity().magnitude() : 0;
        // Throttle eases off over the last 2 m/s: at cruise 17 it is 1 up to 15 m/s, 0.5 at 16 and
        // 0 from 17 on.
        car->motorInput = speed < cruise ? Mathf::Clamp01((cruise - speed) * 0.5f) : 0.0f;
        // The 3 m/s margin leaves a band, 17 to 20 at the default cruise, where the car coasts
        // instead of switching between throttle and brake.
        car->brakeInput = speed > cruise + 3 ? 0.5f : 0.0f;
    }
};

NL_REGISTER_COMPONENT(TestDriver, 5)

namespace {

// Seconds of game time per frame; at this step the race's limit of 240 s is about 12,000 frames.
constexpr float kWholeRaceFrame = 0.02f;

std::filesystem::path FixtureTrack() {
    return std::filesystem::path(NITROLAP_TEST_FIXTURES) / "race" / "FixtureTrack.json";
}

class WholeRaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine = std::make_unique<Engine>(EngineConfig{7, {}, &store});
        engine->SetPhysics(CreateBulletWorld(*engine));
        PlayerData::ResetForTests();
    }
    void TearDown() override { engine.reset(); }

    // Loads the fixture track as the scene "FixtureTrack", after `configure` has seen the parsed file.
    void LoadTrack(const std::function<void(Json&)>& configure = {}) {
        Json doc;
        std::string error;
        // A failed ASSERT returns from this helper alone; the calling test carries on.
        ASSERT_TRUE(ReadJsonFile(FixtureTrack(), doc, error)) << error;
        if (configure) configure(doc);
        ASSERT_TRUE(engine->sceneManager().LoadSceneFromJson(doc, "FixtureTrack", &error)) << error;
    }

    // Puts a test driver on every racer as soon as it exists (spawning happens at the first frame), in
    // place of the templates' own control sources.
    void Frame() {
        // The frame runs before the search, so racers spawned in it get their driver afterwards
        // and are first steered by it in the next frame.
        engine->RunFrame(kWholeRaceFrame);
        for (auto* stats : engine->FindObjectsOfType<Statistics>()) {
            // Skipping racers that already have a driver lets this run every frame without
            // stacking up drivers.
            if (stats->GetComponent<TestDriver>()) continue;
            stats->gameObject()->AddComponent<TestDriver>();
            if (auto* ai = stats->GetComponent<OpponentControl>()) ai->SetEnabled(false);
            if (auto* player = stats->GetComponent<PlayerControl>()) player->SetEnabled(false);
        }
    }

    // Declared before engine, so that it is destroyed after the engine that was given its address.
    MemoryStore store;
    std::unique_ptr<Engine> engine;
};

TEST_F(WholeRaceTest, ThreeLapsOnTheFixtureTrackPayTheRewardAndListEveryRacer) {
    LoadTrack();
    RaceManager* rm = nullptr;
    float completedAt = -1, raceCompletedShownAt = -1;
    std::string finishedTextSeen;
    const float limit = 240;
    for (float t = 0; t < limit; t += kWholeRaceFrame) {
        Frame();
        rm = RaceManager::instance;
        ASSERT_NE(rm, nullptr);
        // Taken once, on the first frame with raceCompleted set; -1 means not seen yet. The text
        // is read at that moment, not after the race has moved on to Complete.
        if (rm->raceCompleted && raceCompletedShownAt < 0) {
            raceCompletedShownAt = Time::time();
            if (RaceUI::instance && RaceUI::instance->racingUI.finishedText)
                finishedTextSeen = RaceUI::instance->racingUI.finishedText->text;
        }
        if (rm->_raceState == RaceManager::RaceState::Complete) {
            completedAt = Time::time();
            break;
        }
    }
    ASSERT_GE(completedAt, 0) << "the race did not complete within " << limit << " s";
    EXPECT_EQ(finishedTextSeen, "RACE COMPLETED");
    // Complete has to follow raceCompleted by 3 s; the tolerance of 0.05 s is two and a half
    // frames.
    EXPECT_NEAR(completedAt - raceCompletedShownAt, 3.0f, 0.05f);

    auto racers = engine->FindObjectsOfType<Statistics>();
    ASSERT_EQ(racers.size(), 4u);
    Statistics* player = nullptr;
    for (Statistics* s : racers)
        if (s->gameObject()->CompareTag("Player")) player = s;
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->finishedRace);
    EXPECT_EQ(player->lap, 4);
    EXPECT_EQ(player->racerDetails.racerName, "You");
    // The range is asserted, not just expected, because the rank indexes the reward table below.
    ASSERT_GE(player->rank, 1);
    ASSERT_LE(player->rank, 4);
    const int rewards[] = {1500, 1000, 500, 250};
    EXPECT_EQ(store.GetInt("Currency"), rewards[player->rank - 1]);
    EXPECT_NE(player->bestLapCounter, 0);
    EXPECT_TRUE(store.HasKey("BestTimeFloatFixtureTrack"));

    // The results list every racer, the ones still driving as "Running...".
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_NE(RaceUI::instance, nullptr);
    const auto& rows = RaceUI::instance->raceResults;
    ASSERT_GE(rows.size(), 4u);
    std::vector<std::string> names;
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(rows[k].name && rows[k].position && rows[k].totalTime);
        EXPECT_EQ(rows[k].position->text, std::to_string(k + 1));
        names.push_back(rows[k].name->text);
        EXPECT_FALSE(rows[k].totalTime->text.empty());
    }
    // Membership is checked, not order, since who finishes where depends on the drive.
    for (Statistics* s : racers)
        EXPECT_NE(std::find(names.begin(), names.end(), s->racerDetails.racerName), names.end())
            << s->racerDetails.racerName << " is missing from the results";
    EXPECT_TRUE(rows[4].name->text.empty());
}

}  // namespace
}  // namespace nl
