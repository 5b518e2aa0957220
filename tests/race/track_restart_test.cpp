// Restarting a race on a track built from its centre line: the scene has no file, so loading it again by
// its name must build the track again rather than fail.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "content/track_catalog.h"
#include "menu/player_data.h"
#include "platform/core/log.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/key_value_store.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "ui/race_ui.h"

namespace nl {
namespace {

// Loads track scenes into an engine with Bullet physics and checks that a registered name is
// enough to build one, or to report why it can't be built. SetUp gives each test its own engine
// and in-memory store, with the race settings written before a scene loads. Scenes then come in
// directly from a track file, through the registered shipped tracks, or through a single
// registered file.
class TrackRestartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine = std::make_unique<Engine>(EngineConfig{3, {}, &store});
        engine->SetPhysics(CreateBulletWorld(*engine));
        PlayerData::ResetForTests();
        PlayerData::LoadCurrency();
        store.SetInt("Opponents", 1);
        store.SetInt("Laps", 1);
    }
    void Simulate(float seconds) {
        // Adding 0.5 rounds to the nearest frame, as a quotient just under a whole number would
        // otherwise lose one; 5 s gives 250 frames.
        for (int i = 0; i < static_cast<int>(seconds / 0.02f + 0.5f); ++i) engine->RunFrame(0.02f);
    }
    std::filesystem::path Track(const char* name) {
        std::filesystem::path file;
        std::string error;
        // ASSERT_TRUE can't be used in a function that returns a value, so after a failure the
        // path is returned as it stands.
        EXPECT_TRUE(ResolveTrack(name, engine->assetsFolder(), file, error)) << error;
        return file;
    }

    // Declared before the engine, which is given its address, so that it is destroyed after it.
    MemoryStore store;
    std::unique_ptr<Engine> engine;
};

TEST_F(TrackRestartTest, RestartBuildsTheShippedTrackAgain) {
    LogCapture log;
    std::string error;
    ASSERT_TRUE(LoadTrackScene(*engine, Track("Twin Loop"), &error)) << error;
    Simulate(5);
    ASSERT_NE(RaceUI::instance, nullptr);
    Statistics* before = FindObjectOfType<Statistics>();
    ASSERT_NE(before, nullptr);
    // A raw pointer can't tell whether its object still exists, so the check after the restart
    // asks this reference.
    const Ref<Statistics> old(before);
    RaceUI::instance->Restart();
    Simulate(2);
    EXPECT_FALSE(old) << "the old scene's racers are gone";
    EXPECT_EQ(SceneManager::ActiveScene().name, "Twin Loop");
    ASSERT_NE(RaceManager::instance, nullptr);
    EXPECT_NE(FindObjectOfType<Statistics>(), nullptr) << "the racers were spawned again";
    EXPECT_FALSE(log.Contains("cannot be loaded"));
}

TEST_F(TrackRestartTest, EveryShippedTrackLoadsByItsName) {
    RegisterShippedTrackScenes(*engine);
    for (const ShippedTrack& t : ShippedTracks()) {
        SCOPED_TRACE(t.name);
        EXPECT_TRUE(engine->sceneManager().HasScene(t.name));
        // Stops at a failure, since the checks below could otherwise find the previous track's
        // scene.
        ASSERT_TRUE(engine->sceneManager().LoadScene(t.name));
        EXPECT_EQ(SceneManager::ActiveScene().name, t.name);
        EXPECT_NE(FindObjectOfType<RaceManager>(), nullptr);
    }
}

TEST_F(TrackRestartTest, ABrokenTrackFileFailsToLoadWithItsReason) {
    const auto dir = std::filesystem::temp_directory_path() / "nitrolap_restart_test";
    std::filesystem::create_directories(dir);
    const auto file = dir / "gone.json";
    // Works on a copy so the shipped file survives the removal; overwriting accepts a copy left by
    // an interrupted run.
    std::filesystem::copy_file(Track("Twin Loop"), file, std::filesystem::copy_options::overwrite_existing);
    RegisterTrackScene(*engine, file, "Gone");
    std::filesystem::remove(file);
    // Capturing begins after the registration, so the messages checked come from the load.
    LogCapture log;
    EXPECT_FALSE(engine->sceneManager().LoadScene("Gone"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "scene \"Gone\""));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "gone.json"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nl
