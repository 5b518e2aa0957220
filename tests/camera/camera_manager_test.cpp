// The race cameras' switchboard: one camera on at a time, the single audio listener riding on it, the
// minimap shown only while racing, the replay camera button, and the manager set up from a scene file.
#include "camera/camera_manager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "camera/player_camera.h"
#include "platform/audio/audio_listener.h"
#include "platform/render/camera.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/scene_test_support.h"
#include "platform/scene/transform.h"
#include "race/race_manager.h"

namespace nl {
namespace {

// Each test builds its scene by hand through these helpers. MakeManager must come after the
// cameras it receives, and MakeRaceState is needed only where a race state matters, since the
// manager also works with no race manager present.
class CameraManagerTest : public scenetest::SceneTest {
  protected:
    // MakeRaceState writes a static pointer, which outlives the test's scene. Without this reset a
    // later test would start with the race state of an earlier one, and the minimap test needs its
    // first frame to run with none.
    void TearDown() override {
        SceneTest::TearDown();
        RaceManager::instance = nullptr;
    }

    // A camera with a listener of its own, as cameras in scenes often come.
    Camera* MakeCamera(const std::string& name, const Vector3& at, bool withListener = true) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        // The tilt keeps the camera's rotation away from identity. A listener that kept its world
        // rotation when parented would then show a local rotation, which the zero-offset test
        // would catch.
        go->transform()->SetEulerAngles(Vector3(10, 40, 0));
        auto* camera = go->AddComponent<Camera>();
        if (withListener) go->AddComponent<AudioListener>();
        return camera;
    }

    // The manager's object stays inactive while its fields are set, as when a scene file fills them.
    CameraManager* MakeManager(Camera* grid, Camera* player, Camera* cinematic, Camera* minimap = nullptr) {
        GameObject* go = GameObject::Create("CameraManager");
        go->SetActive(false);
        auto* manager = go->AddComponent<CameraManager>();
        manager->startingGridCamera = grid;
        manager->playerCamera = player;
        manager->cinematicCamera = cinematic;
        manager->minimapCamera = minimap;
        // Activation comes last because the manager sets itself up inside this call: tests read
        // its instance, listener and camera list straight after MakeManager, before any frame. A
        // camera assigned later does not join the list.
        go->SetActive(true);
        return manager;
    }

    // A race manager that does nothing but hold a race state: its object never wakes.
    RaceManager* MakeRaceState(RaceManager::RaceState state) {
        GameObject* go = GameObject::Create("RaceManager");
        go->SetActive(false);
        auto* race = go->AddComponent<RaceManager>();
        race->_raceState = state;
        // Since the object never wakes, the static is assigned by hand, and TearDown has to clear
        // it again.
        RaceManager::instance = race;
        return race;
    }

    std::vector<AudioListener*> Listeners() { return engine().FindObjectsOfType<AudioListener>(); }
};

// Two of the three cameras bring a listener and the manager adds its own, so three are made and
// one must remain. The right one has to be the main listener at once, while the search for
// leftovers is made only after a frame has run.
TEST_F(CameraManagerTest, CreationMakesTheOnlyListenerAndListsTheCamerasInOrder) {
    Camera* grid = MakeCamera("Grid", {0, 5, 0});
    Camera* player = MakeCamera("Player Camera", {1, 2, 3});
    Camera* cinematic = MakeCamera("Cinematic", {50, 10, 0}, false);
    CameraManager* manager = MakeManager(grid, player, cinematic);

    EXPECT_EQ(CameraManager::instance, manager);
    ASSERT_TRUE(manager->audioListener);
    EXPECT_EQ(manager->audioListener->gameObject()->name, "AudioListener");
    EXPECT_EQ(AudioListener::main(), manager->audioListener.get())
        << "the cameras' own listeners are off at once";
    Frame();
    ASSERT_EQ(Listeners().size(), 1u);
    EXPECT_EQ(Listeners()[0], manager->audioListener.get());

    // The order is starting grid, player, cinematic, the same as the manager's fields. ASSERT
    // guards the indexing below, which would run past the end of a shorter list.
    ASSERT_EQ(manager->cameraList.size(), 3u);
    EXPECT_EQ(manager->cameraList[0].get(), grid);
    EXPECT_EQ(manager->cameraList[1].get(), player);
    EXPECT_EQ(manager->cameraList[2].get(), cinematic);
}

TEST_F(CameraManagerTest, ActivatingACameraSwitchesTheOthersOffAndCarriesTheListenerAtZeroOffset) {
    Camera* grid = MakeCamera("Grid", {0, 5, 0});
    Camera* player = MakeCamera("Player Camera", {1, 2, 3});
    Camera* cinematic = MakeCamera("Cinematic", {50, 10, 0});
    CameraManager* manager = MakeManager(grid, player, cinematic);
    Frame();

    struct Case {
        const char* what;
        // A pointer to member lets each row name the activation method it exercises, so one loop
        // can apply the same checks to every switch.
        void (CameraManager::*activate)();
        Camera* on;
    };
    // The rows run on one manager without a reset, so each starts from the camera the row before
    // left on. The last returns to the player, proving that a camera switched off earlier can come
    // on again.
    const Case cases[] = {
        {"starting grid", &CameraManager::ActivateStartingGridCamera, grid},
        {"player", &CameraManager::ActivatePlayerCamera, player},
        {"cinematic", &CameraManager::ActivateCinematicCamera, cinematic},
        {"back to the player", &CameraManager::ActivatePlayerCamera, player},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (manager->*c.activate)();
        // Comparing each camera's state with "is it this row's camera" checks both halves at once:
        // the chosen one is on and the other two are off.
        for (Camera* camera : {grid, player, cinematic})
            EXPECT_EQ(camera->enabled(), camera == c.on) << camera->gameObject()->name;
        Transform* ears = manager->audioListener->transform();
        // The parent alone is not enough. A listener moved with its old world pose would have the
        // right parent but still sit where the previous camera was, so the local position and
        // rotation must be reset as well.
        EXPECT_EQ(ears->parent(), c.on->transform());
        EXPECT_EQ(ears->localPosition(), Vector3::zero);
        EXPECT_EQ(ears->localRotation(), Quaternion::identity);
        EXPECT_NEAR(Vector3::Distance(ears->position(), c.on->transform()->position()), 0, 1e-5f);
        Frame();
        EXPECT_EQ(Listeners().size(), 1u);
    }
}

// Three slots holding null, player and player give a list of one: null is skipped and the repeat
// is dropped.
TEST_F(CameraManagerTest, AMissingCameraIsLeftOutAndActivatingItSwitchesNothingOff) {
    Camera* player = MakeCamera("Player Camera", {1, 2, 3});
    Camera* cinematic = MakeCamera("Cinematic", {50, 10, 0});
    // The same camera twice is listed once.
    CameraManager* manager = MakeManager(nullptr, player, player);
    ASSERT_EQ(manager->cameraList.size(), 1u);
    EXPECT_EQ(manager->cameraList[0].get(), player);

    manager->cinematicCamera = cinematic;  // set after creation: not a switchable camera
    manager->ActivatePlayerCamera();
    Transform* ears = manager->audioListener->transform();
    ASSERT_EQ(ears->parent(), player->transform());

    // The starting grid slot is null here. The call has to give up before it switches anything
    // off, or the race would be left with no camera on and the listener would lose its place.
    manager->ActivateStartingGridCamera();
    EXPECT_TRUE(player->enabled());
    EXPECT_EQ(ears->parent(), player->transform());
}

TEST_F(CameraManagerTest, TheMinimapShowsOnlyWhileRacing) {
    Camera* minimap = MakeCamera("Minimap", {0, 100, 0}, false);
    MakeManager(nullptr, MakeCamera("Player Camera", {0, 2, 0}), nullptr, minimap);

    Frame();
    EXPECT_TRUE(minimap->enabled()) << "no race manager: the minimap is left as it is";

    using State = RaceManager::RaceState;
    // The race manager is made only after the first frame, so that frame covers the case where no
    // instance exists.
    RaceManager* race = MakeRaceState(State::StartingGrid);
    // Racing comes twice, the second time straight after Paused, so the minimap must come back
    // after being hidden and not just stay on from the start.
    const std::pair<State, bool> cases[] = {
        {State::StartingGrid, false}, {State::Racing, true},    {State::Paused, false},
        {State::Racing, true},        {State::Complete, false}, {State::KnockedOut, false},
        {State::Replay, false},
    };
    for (const auto& [state, shown] : cases) {
        // The state is written straight into the field and nothing is notified, so the manager has
        // to look at it again in each frame.
        race->_raceState = state;
        Frame();
        EXPECT_EQ(minimap->enabled(), shown) << static_cast<int>(state);
    }
}

TEST_F(CameraManagerTest, TheReplayButtonLeavesTheCinematicViewOrCyclesThePlayerCamera) {
    Camera* player = MakeCamera("Player Camera", {0, 2, 0});
    // The chase component sits on the same object as the player's Camera, which is where the
    // manager can reach it from its playerCamera field.
    auto* chase = player->gameObject()->AddComponent<PlayerCamera>();
    Camera* cinematic = MakeCamera("Cinematic", {50, 10, 0});
    CameraManager* manager = MakeManager(nullptr, player, cinematic);

    manager->ActivateCinematicCamera();
    // No frame runs in this test, so the results come from the button call alone. Index -1 stands
    // for the chase view, with no mount selected; a cycle would be a second, unwanted effect of
    // the same press.
    manager->SwicthBetweenReplayCameras();
    EXPECT_TRUE(player->enabled());
    EXPECT_FALSE(cinematic->enabled());
    EXPECT_EQ(chase->index, -1) << "leaving the cinematic view does not also cycle";

    // The player camera is on: the button asks it for its next view. Its racer has no mounts, so the
    // cycle comes straight back to the chase view.
    chase->index = -1;
    // Fixed is set on purpose: the cycle ends in Chase, so starting from Chase would let a button
    // that does nothing pass.
    chase->cameraMode = PlayerCamera::CameraMode::Fixed;
    manager->SwicthBetweenReplayCameras();
    EXPECT_EQ(chase->cameraMode, PlayerCamera::CameraMode::Chase);
    EXPECT_EQ(chase->index, -1);
    EXPECT_TRUE(player->enabled());
}

TEST_F(CameraManagerTest, ASceneFileSetsTheCamerasAndBindsTheButtons) {
    const nlohmann::json doc = nlohmann::json::parse(R"({"objects": [
        {"id": "grid", "name": "Grid Camera", "components": [{"type": "Camera"}, {"type": "AudioListener"}]},
        {"id": "player", "name": "Player Camera", "components": [{"type": "Camera"},
            {"type": "PlayerCamera", "fields": {"distance": 7, "height": 2, "cameraMode": "Chase"}}]},
        {"id": "cine", "name": "Cinematic Camera", "components": [{"type": "Camera"}]},
        {"id": "mini", "name": "Minimap Camera", "components": [{"type": "Camera"}]},
        {"name": "CameraManager", "components": [{"type": "CameraManager", "fields": {
            "startingGridCamera": {"ref": "grid"}, "playerCamera": {"ref": "player"},
            "cinematicCamera": {"ref": "cine"}, "minimapCamera": {"ref": "mini"}}}]}
    ]})");
    std::string error;
    ASSERT_TRUE(engine().sceneManager().LoadSceneFromJson(doc, "Track", &error)) << error;
    Frame();

    CameraManager* manager = CameraManager::instance;
    ASSERT_NE(manager, nullptr);
    // The file has four cameras but the list holds three: the minimap is shown by race state and
    // takes no part in the switching.
    EXPECT_EQ(manager->cameraList.size(), 3u);
    EXPECT_EQ(Listeners().size(), 1u);
    auto* chase = GameObject::Find("Player Camera")->GetComponent<PlayerCamera>();
    // The values 7 and 2 differ from the distance of 5 and height of 1.5 a camera uses when no
    // fields are given, so they can only have come from the scene text.
    EXPECT_EQ(chase->distance, 7);
    EXPECT_EQ(chase->height, 2);
    // The scene text gives no depth, so this value is set by the components themselves.
    EXPECT_EQ(GameObject::Find("Player Camera")->GetComponent<Camera>()->depth, -1);

    // The methods are found by their names as strings, so the exact spelling is part of the
    // contract: renaming one in the class alone makes the lookup return null.
    const TypeInfo& type = CameraManager::StaticType();
    for (const char* name : {"ActivatePlayerCamera", "ActivateStartingGridCamera", "ActivateCinematicCamera",
                             "SwicthBetweenReplayCameras"})
        ASSERT_NE(type.FindMethod(name), nullptr) << name;
    type.FindMethod("ActivateStartingGridCamera")->invoke(manager, nullptr);
    EXPECT_TRUE(GameObject::Find("Grid Camera")->GetComponent<Camera>()->enabled());
    EXPECT_FALSE(GameObject::Find("Player Camera")->GetComponent<Camera>()->enabled());
}

}  // namespace
}  // namespace nl
