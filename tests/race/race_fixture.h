// A race scene built in code, for the race session's tests: flat ground, a closed path of nodes with its
// waypoint circuit, a grid on the path's first straight, checkpoint container, a time trial start point,
// racer templates (a box body on "Vehicle" with Statistics, ProgressTracker and a control source), the
// race manager, the rank manager and a race interface with the texts the race session writes.
//
// Shared: the racer statistics tests include this header too; keep it free of anything one suite alone
// needs, and change what it builds only with both suites in mind.
//
//   class MyTest : public nl::racetest::RaceFixture {};
//   TEST_F(MyTest, Something) {
//       BuildTrack();                       // ground, path, grid (4 places), containers
//       RaceManager* race = MakeRace([](RaceManager& r) { r.totalLaps = 2; });
//       Frame();                            // the managers start and the racers spawn
//   }
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "control/opponent_control.h"
#include "control/player_control.h"
#include "garage/modified_race.h"
#include "menu/player_data.h"
#include "monetization/reward.h"
#include "platform/core/mathf.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_test_support.h"
#include "platform/scene/transform.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "race/progress_tracker.h"
#include "race/race_manager.h"
#include "race/rank_manager.h"
#include "race/statistics.h"
#include "race/waypoint_circuit.h"
#include "ui/race_ui.h"
#include "vehicle/car_controller.h"

namespace nl::racetest {

class RaceFixture : public scenetest::SceneTest {
  protected:
    static constexpr int kPathNodes = 8;
    static constexpr float kPathRadius = 60;  ///< m
    static constexpr float kGridSpacing = 4;  ///< m between grid places along the first straight

    // A fresh engine (the templates' workshop goes with the old one). Call SetUp() again afterwards for
    // the physics and the rest of the fixture's set-up.
    void ResetEngine() {
        workshop_ = nullptr;
        scenetest::SceneTest::ResetEngine();
    }

    void SetUp() override {
        engine().SetPhysics(CreateBulletWorld(engine()));
        engine().activeScene().name = "TestTrack";
        PlayerData::ResetForTests();
    }

    // ---- the track ----

    // Ground, the path, a grid of `gridPlaces` places, an empty checkpoint container and a time trial
    // start point a little behind the first node.
    void BuildTrack(int gridPlaces = 4) {
        nodes.clear();
        GameObject* ground = GameObject::Create("Ground");
        ground->SetLayer(LayerMask::NameToLayer("Ground"));
        const float h = 500;
        ground->AddComponent<MeshCollider>()->SetMesh({{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}},
                                                      {0, 1, 2, 0, 2, 3});

        path = GameObject::Create("Path");
        circuit = path->AddComponent<WaypointCircuit>();
        for (int i = 0; i < kPathNodes; ++i) {
            GameObject* node = Child(path, "Node" + std::to_string(i));
            node->transform()->SetPosition(NodePosition(i));
            nodes.push_back(node->transform());
            circuit->waypointList.items.emplace_back(node->transform());
        }
        circuit->CachePositionsAndDistances();
        circuit->numPoints = kPathNodes;

        grid = GameObject::Create("Grid");
        for (int k = 0; k < gridPlaces; ++k) AddGridPlace();

        checkpoints = GameObject::Create("Checkpoints");
        timeTrialStart = GameObject::Create("TimeTrialStart");
        timeTrialStart->transform()->SetPosition(NodePosition(0) - StartDirection() * 20 +
                                                 Vector3(0, 0.1f, 0));
        timeTrialStart->transform()->SetRotation(Quaternion::LookRotation(StartDirection()));
    }

    // Node i of the closed path: a circle through the origin.
    static Vector3 NodePosition(int i) {
        const float a = 2 * Mathf::PI * static_cast<float>(i) / kPathNodes;
        return Vector3(kPathRadius - kPathRadius * std::cos(a), 0, kPathRadius * std::sin(a));
    }
    static Vector3 StartDirection() { return (NodePosition(1) - NodePosition(0)).normalized(); }

    // One more grid place. Places go up the first straight from its far end, so place 1 (the pole) is
    // furthest along the track and a racer standing on a later place is behind every earlier one.
    GameObject* AddGridPlace() {
        const int k = grid->transform()->childCount();
        GameObject* place = Child(grid, "Place" + std::to_string(k + 1));
        const float along = kGridSpacing * static_cast<float>(8 - k);
        place->transform()->SetPosition(NodePosition(0) + StartDirection() * along + Vector3(0, 0.1f, 0));
        place->transform()->SetRotation(Quaternion::LookRotation(StartDirection()));
        return place;
    }

    // ---- racer templates ----

    // A racer template: the top object on "Vehicle" with a body, Statistics, ProgressTracker and the
    // control source (PlayerControl and the tag "Player" for the player), and a box body child.
    // `withCar` adds a wheel-less car controller, for tests about `controllable`.
    GameObject* RacerTemplate(const std::string& name, bool player, bool withCar = false) {
        // Built dormant in a scene that never wakes (templates themselves cannot be re-parented), then
        // copied into a template.
        Scene* workshop = Workshop();
        GameObject* root = engine().CreateGameObject(name, workshop);
        root->SetLayer(LayerMask::NameToLayer("Vehicle"));
        if (player) root->tag = "Player";
        auto* body = root->AddComponent<Rigidbody>();
        body->mass = 1000;
        root->AddComponent<Statistics>()->racerDetails.vehicleName = name;
        root->AddComponent<ProgressTracker>();
        if (player)
            root->AddComponent<PlayerControl>();
        else
            root->AddComponent<OpponentControl>();
        if (withCar) root->AddComponent<Car_Controller>();

        GameObject* hull = engine().CreateGameObject("Body", workshop);
        hull->transform()->SetParent(root->transform(), false);
        hull->SetLayer(LayerMask::NameToLayer("Vehicle"));
        auto* box = hull->AddComponent<BoxCollider>();
        box->size = Vector3(2, 1, 4);
        box->center = Vector3(0, 0.5f, 0);
        GameObject* light = engine().CreateGameObject("Light", workshop);
        light->transform()->SetParent(hull->transform(), false);
        light->SetLayer(LayerMask::NameToLayer("Vehicle"));
        return engine().CloneDormant(root, nullptr, nullptr, false);
    }

    // ---- the managers ----

    // The race manager with the track's references, the player template "Player", and opponents
    // "Rival1".."Rival3"; `configure` runs before its creation (so preferences and the like apply).
    RaceManager* MakeRace(const std::function<void(RaceManager&)>& configure = {}, bool withCar = false) {
        GameObject* go = GameObject::Create("RaceManager");
        go->SetActive(false);
        race = go->AddComponent<RaceManager>();
        race->pathContainer = path;
        race->spawnpointContainer = grid;
        race->checkpointContainer = checkpoints;
        race->timeTrialStartPoint = timeTrialStart;
        race->playerCar.Set(RacerTemplate("Player", true, withCar), "Player");
        for (int i = 1; i <= 3; ++i) {
            std::string name = "Rival" + std::to_string(i);
            race->opponentCars.push_back({name, RacerTemplate(name, false, withCar)});
        }
        race->_playerSpawnPosition = RaceManager::PlayerSpawnPosition::Selected;
        race->_aiSpawnType = RaceManager::AISpawnType::Order;
        race->showRacerNames = false;
        race->showRacerPointers = false;
        if (configure) configure(*race);
        go->SetActive(true);
        return race;
    }

    RankManager* MakeRankManager() {
        ranks = GameObject::Create("RankManager")->AddComponent<RankManager>();
        return ranks;
    }

    // The scene's "ModifiedManager": the in-race modifications and the reward label. Make it before the
    // race manager, which finds it at its creation.
    GameObject* MakeModifiedManager() {
        modifiedManager = GameObject::Create("ModifiedManager");
        modifiedManager->AddComponent<ModifiedRace>();
        modifiedManager->AddComponent<reward>();
        return modifiedManager;
    }

    // The race interface with the texts the race session writes, under a race panel.
    RaceUI* MakeRaceUI() {
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        ui = canvas->AddComponent<RaceUI>();
        ui->fadeOnStart = false;
        GameObject* panel = UiElement("RacePanel", canvas);
        ui->racePanel = panel;
        ui->racingUI.countdown = UiElement("Countdown", panel)->AddComponent<Text>();
        ui->racingUI.raceInfo = UiElement("RaceInfo", panel)->AddComponent<Text>();
        ui->racingUI.finishedText = UiElement("FinishedText", panel)->AddComponent<Text>();
        ui->racingUI.rank = UiElement("Rank", panel)->AddComponent<Text>();
        GameObject* fail = UiElement("FailPanel", canvas);
        ui->failRacePanel = fail;
        ui->failTitle = UiElement("FailTitle", fail)->AddComponent<Text>();
        ui->failReason = UiElement("FailReason", fail)->AddComponent<Text>();
        ui->pausePanel = UiElement("PausePanel", canvas);
        GameObject* complete = UiElement("CompletePanel", canvas);
        ui->raceCompletePanel = complete;
        ui->rewardTexts.rewardCurrency = UiElement("RewardCurrency", complete)->AddComponent<Text>();
        ui->rewardTexts.rewardVehicle = UiElement("RewardVehicle", complete)->AddComponent<Text>();
        ui->rewardTexts.rewardTrack = UiElement("RewardTrack", complete)->AddComponent<Text>();
        return ui;
    }

    // ---- looking at the race ----

    std::vector<Statistics*> Racers() { return engine().FindObjectsOfType<Statistics>(); }
    Statistics* Player() {
        for (Statistics* s : Racers())
            if (s->CompareTag("Player")) return s;
        return nullptr;
    }
    Statistics* RacerNamed(const std::string& objectName) {
        for (Statistics* s : Racers())
            if (s->gameObject()->name == objectName) return s;
        return nullptr;
    }
    // The grid place (1-based) a racer stands on, or 0 when it stands on none.
    int GridPlaceOf(const Statistics* racer) const {
        const Vector3 p = racer->transform()->position();
        for (int k = 0; k < grid->transform()->childCount(); ++k) {
            const Vector3 q = grid->transform()->GetChild(k)->position();
            if (Vector3::Distance(Vector3(p.x, 0, p.z), Vector3(q.x, 0, q.z)) < 0.5f) return k + 1;
        }
        return 0;
    }

    GameObject* path = nullptr;
    WaypointCircuit* circuit = nullptr;
    std::vector<Transform*> nodes;
    GameObject* grid = nullptr;
    GameObject* checkpoints = nullptr;
    GameObject* timeTrialStart = nullptr;
    RaceManager* race = nullptr;
    RankManager* ranks = nullptr;
    GameObject* canvas = nullptr;
    RaceUI* ui = nullptr;
    GameObject* modifiedManager = nullptr;

  private:
    Scene* workshop_ = nullptr;

    // The dormant scene racer templates are built in, one per engine.
    Scene* Workshop() {
        if (!workshop_) workshop_ = engine().CreateStagingScene("Workshop");
        return workshop_;
    }

    static GameObject* Child(GameObject* parent, const std::string& name) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        return go;
    }
    static GameObject* UiElement(const std::string& name, GameObject* parent) {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<RectTransform>();
        go->transform()->SetParent(parent->transform(), false);
        return go;
    }
};

}  // namespace nl::racetest
