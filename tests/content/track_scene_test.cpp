// The shipped tracks as race scenes: each one reads, meets the design rules, builds, loads into an engine
// with Bullet, and lays out what a race needs where a race needs it — nodes on the road in order, the
// grid behind the line, a finish line the route crosses once, the figure of eight's bridge high enough.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/track_catalog.h"
#include "content/track_road_mesh.h"
#include "control/brakezone.h"
#include "menu/player_data.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/terrain.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform.h"
#include "race/checkpoint.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "race/waypoint_circuit.h"
#include "vehicle/car_controller.h"
#include "vehicle/surface_manager.h"

namespace nl {
namespace {

constexpr float kTrackSceneFrame = 0.02f;

// One engine with Bullet per case, the track read, built and loaded.
class ShippedTrackTest : public ::testing::TestWithParam<ShippedTrack> {
  protected:
    void SetUp() override {
        PlayerData::ResetForTests();
        engine = std::make_unique<Engine>(EngineConfig{7, {}, nullptr});
        engine->SetPhysics(CreateBulletWorld(*engine));
        file = engine->assetsFolder() / GetParam().file;
        std::string error;
        ASSERT_TRUE(ReadTrackFile(file, def, error)) << error;
        ASSERT_TRUE(line.Build(def, &error)) << error;
    }
    void TearDown() override { engine.reset(); }

    void Load() {
        std::string error;
        LogCapture log(true);
        ASSERT_TRUE(LoadTrackScene(*engine, file, &error, {}, &info)) << error;
        EXPECT_EQ(log.Count(LogLevel::Error), 0u) << "loading logged errors";
        ASSERT_EQ(engine->activeScene().name, def.name);
        manager = RaceManager::instance;
        ASSERT_NE(manager, nullptr);
    }

    // The nearest solid hit straight down from `p`, `above` metres up.
    bool Down(const Vector3& p, RaycastHit& hit, float above = 3) {
        for (const RaycastHit& h :
             Physics::RaycastAll(p + Vector3::up * above, Vector3::down, 200, kAllLayers))
            if (h.collider && !h.collider->isTrigger) {
                hit = h;
                return true;
            }
        return false;
    }
    static bool IsRoad(const RaycastHit& hit) {
        return hit.collider && hit.collider->gameObject()->name.rfind("Road ", 0) == 0;
    }
    std::vector<Transform*> Nodes() const {
        std::vector<Transform*> out;
        for (Transform* t : manager->pathContainer->transform()->children()) out.push_back(t);
        return out;
    }

    std::unique_ptr<Engine> engine;
    std::filesystem::path file;
    TrackDefinition def;
    TrackLine line;
    TrackBuildInfo info;
    RaceManager* manager = nullptr;
};

TEST_P(ShippedTrackTest, MeetsTheDesignRules) {
    EXPECT_EQ(def.name, GetParam().name);
    const float radius = line.MinRadius(false), hairpin = line.MinRadius(true);
    float narrowest = 1e9f, widest = 0;
    for (const TrackStation& st : line.stations()) {
        narrowest = std::min(narrowest, st.width);
        widest = std::max(widest, st.width);
    }
    std::printf(
        "[figures] %s: %.0f m, tightest bend %.1f m (hairpins %.1f m), steepest grade %.1f %%, width "
        "%.0f-%.0f m\n",
        def.name.c_str(), line.length(), radius, hairpin, line.MaxGrade() * 100, narrowest, widest);
    EXPECT_GE(radius, 25) << "bends other than marked hairpins";
    EXPECT_GE(hairpin, 12);
    EXPECT_LE(line.MaxGrade(), 0.08f);
    EXPECT_GE(narrowest, 10);
    EXPECT_LE(widest, 16);
    // The grid and the time-trial start (up to 61 m behind the line) stand on a straight.
    for (float d = 0; d <= 70; d += 1)
        ASSERT_LT(std::fabs(line.At(line.length() - d).curvature), 1 / 300.0f) << d;
}

TEST_P(ShippedTrackTest, LoadsWithTheRaceManagerPointedAtTheTrack) {
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_TRUE(manager->pathContainer);
    ASSERT_TRUE(manager->spawnpointContainer);
    ASSERT_TRUE(manager->checkpointContainer);
    ASSERT_TRUE(manager->timeTrialStartPoint);
    EXPECT_TRUE(manager->playerCar);
    EXPECT_EQ(manager->opponentCars.size(), def.race.opponentCars.size());
    EXPECT_EQ(manager->totalLaps, def.race.laps);
    EXPECT_EQ(manager->totalRacers, def.race.racers);
    EXPECT_EQ(manager->raceRewards.size(), def.race.rewards.size());
    EXPECT_EQ(manager->initialCheckpointTime, info.initialCheckpointTime);
    EXPECT_NE(manager->pathContainer->GetComponent<WaypointCircuit>(), nullptr);
    EXPECT_NE(engine->FindObjectOfType<SurfaceManager>(), nullptr);
    EXPECT_NE(Terrain::activeTerrain(), nullptr);
    // The road is drawn from its colliders: each drawn piece's first sub-mesh holds the triangles of its
    // own collider and of the pieces drawn with it, and every road, verge and barrier piece is drawn.
    std::set<const MeshCollider*> drawn;
    for (TrackRoadMesh* road : engine->FindObjectsOfType<TrackRoadMesh>()) {
        ASSERT_TRUE(road->mesh());
        size_t triangles = road->GetComponent<MeshCollider>()->triangles.size();
        drawn.insert(road->GetComponent<MeshCollider>());
        for (const auto& other : road->alsoDraw) {
            ASSERT_TRUE(other);
            triangles += other->triangles.size();
            EXPECT_TRUE(drawn.insert(other.get()).second) << "drawn twice: " << other->gameObject()->name;
        }
        EXPECT_EQ(road->mesh()->subMesh(0).indexCount, static_cast<int>(triangles))
            << road->gameObject()->name;
    }
    for (MeshCollider* c : engine->FindObjectsOfType<MeshCollider>())
        EXPECT_TRUE(drawn.count(c)) << "not drawn: " << c->gameObject()->name;
    const int triangles = info.roadTriangles + info.vergeTriangles + info.barrierTriangles;
    std::printf(
        "[figures] %s: %d mesh stations, triangles: road %d, verges %d, barriers %d; terrain %d², "
        "%d nodes %.1f m apart, %d checkpoints, %d speed traps, %d nitro, %d brake zones (%d boxes)%s, %d "
        "cameras, "
        "first checkpoint clock %.0f s\n",
        def.name.c_str(), info.meshStations, info.roadTriangles, info.vergeTriangles, info.barrierTriangles,
        info.terrainResolution, info.pathNodes, info.nodeSpacing, info.checkpoints, info.speedTraps,
        info.nitroTriggers, info.brakezones, info.brakezoneBoxes, info.brakezonesLeftOut ? " (left out)" : "",
        info.cameras, info.initialCheckpointTime);
    EXPECT_LT(info.roadTriangles, 5000) << "wheel rays stay cheap";
    EXPECT_LT(triangles, 40000);
}

TEST_P(ShippedTrackTest, PathNodesAreNamedInOrderEvenlySpacedRoundAClosedLoop) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const std::vector<Transform*> nodes = Nodes();
    const auto& items = manager->pathContainer->GetComponent<WaypointCircuit>()->waypointList.items;
    ASSERT_EQ(items.size(), nodes.size());
    ASSERT_GE(nodes.size(), 16u);
    std::vector<float> gaps;
    for (size_t k = 0; k < nodes.size(); ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "%03d", static_cast<int>(k));
        ASSERT_EQ(nodes[k]->gameObject()->name, name);
        ASSERT_EQ(items[k].get(), nodes[k]) << "the circuit lists the nodes in hierarchy order";
        ASSERT_EQ(nodes[k]->childCount(), 0) << "every object under the path is a node";
        gaps.push_back(Vector3::Distance(nodes[k]->position(), nodes[(k + 1) % nodes.size()]->position()));
    }
    const auto [shortest, longest] = std::minmax_element(gaps.begin(), gaps.end());
    EXPECT_GE(*shortest, 10);
    EXPECT_LE(*longest, 15);
    EXPECT_LT(*longest - *shortest, 0.6f) << "even along the line; chords only shorten in the bends";
    // The loop closes: the last node leads back to the first as closely as any two neighbours.
    EXPECT_NEAR(gaps.back(), info.nodeSpacing, 0.6f);
    // The last node stands on the start line, node 000 one spacing past it.
    EXPECT_NEAR(nodes.back()->position().x, line.station(0).position.x, 0.3f);
    EXPECT_NEAR(nodes.back()->position().z, line.station(0).position.z, 0.3f);
    const TrackStation first = line.At(info.nodeSpacing);
    EXPECT_NEAR(nodes.front()->position().x, first.position.x, 0.3f);
    EXPECT_NEAR(nodes.front()->position().z, first.position.z, 0.3f);
}

TEST_P(ShippedTrackTest, EveryNodeStandsOnTheRoadAndItsSurface) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const SurfaceManager* surfaces = engine->FindObjectOfType<SurfaceManager>();
    ASSERT_NE(surfaces, nullptr);
    const float spacing = info.nodeSpacing;
    int k = 0;
    for (Transform* node : Nodes()) {
        RaycastHit hit;
        ASSERT_TRUE(Down(node->position(), hit)) << "node " << k;
        ASSERT_TRUE(IsRoad(hit)) << "node " << k << " is over " << hit.collider->gameObject()->name;
        EXPECT_NEAR(hit.distance, 3.5f, 0.1f) << "nodes float half a metre over the road (node " << k << ")";
        // The surface the wheels read here is the one the file gives this stretch.
        const TrackStation st = line.At(spacing * static_cast<float>(k + 1));
        const TrackSurface& expected = TrackSurfaces()[static_cast<size_t>(st.surface)];
        PhysicMaterial* material = hit.collider->sharedMaterialAsset();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->name, expected.name) << "node " << k;
        const SurfaceManager::PhysicMaterialSurface* entry = nullptr;
        for (const auto& e : surfaces->physicMaterialSurface)
            if (e.physicMaterial.get() && e.physicMaterial->name == material->name) entry = &e;
        ASSERT_NE(entry, nullptr) << material->name << " is in the surface table";
        EXPECT_EQ(entry->surfaceType, expected.type);
        if (std::string(expected.name) == "Asphalt") {
            EXPECT_EQ(entry->surfaceType, SurfaceManager::SurfaceType::OnRoad);
        }
        ++k;
    }
}

TEST_P(ShippedTrackTest, GridPlacesStandOnTheRoadBehindTheLineFacingForward) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const auto& places = manager->spawnpointContainer->transform()->children();
    ASSERT_EQ(static_cast<int>(places.size()), def.race.gridSize);
    const float L = line.length();
    for (size_t k = 0; k < places.size(); ++k) {
        const Transform* place = places[k];
        RaycastHit hit;
        ASSERT_TRUE(Down(place->position(), hit)) << "grid place " << k + 1;
        EXPECT_TRUE(IsRoad(hit)) << "grid place " << k + 1;
        EXPECT_NEAR(hit.distance, 3.3f, 0.1f);
        // Behind the line, in order, and facing along the route.
        float best = 1e9f, at = 0;
        for (const TrackStation& st : line.stations()) {
            const float d = Vector3::Distance(st.position, place->position());
            if (d < best) best = d, at = st.s;
        }
        EXPECT_GT(at, L - 60) << "grid place " << k + 1;
        EXPECT_LT(at, L - 3) << "grid place " << k + 1;
        EXPECT_LT(best, line.At(at).width * 0.5f - 1) << "well inside the road's edges";
        EXPECT_GT(Vector3::Dot(place->forward(), line.At(at).forward), 0.99f) << "grid place " << k + 1;
        if (k > 0) {
            EXPECT_GT(Vector3::Distance(place->position(), places[k - 1]->position()), 4.5f);
        }
    }
    const Transform* tt = manager->timeTrialStartPoint->transform();
    RaycastHit hit;
    ASSERT_TRUE(Down(tt->position(), hit));
    EXPECT_TRUE(IsRoad(hit));
}

TEST_P(ShippedTrackTest, TheRouteCrossesTheFinishLineOnceALap) {
    ASSERT_NO_FATAL_FAILURE(Load());
    GameObject* finish = GameObject::FindWithTag("FinishLine");
    ASSERT_NE(finish, nullptr);
    auto* box = finish->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger);
    auto* circuit = manager->pathContainer->GetComponent<WaypointCircuit>();
    auto inside = [&](const Vector3& p) {
        const Vector3 local = finish->transform()->InverseTransformPoint(p) - box->center;
        return std::fabs(local.x) <= box->size.x / 2 && std::fabs(local.y) <= box->size.y / 2 &&
               std::fabs(local.z) <= box->size.z / 2;
    };
    // Sample the circuit the progress trackers follow, from just past the line round to it again.
    int entries = 0;
    bool was = inside(circuit->GetRoutePoint(5).position);
    for (float s = 5; s <= circuit->Length() + 5; s += 0.25f) {
        const bool now = inside(circuit->GetRoutePoint(s).position);
        entries += now && !was;
        was = now;
    }
    EXPECT_EQ(entries, 1);
    // The box spans the road and its verges, barrier to barrier.
    const TrackStation st = line.At(0);
    EXPECT_NEAR(box->size.x, st.width + 2 * line.vergeWidth(), 0.01f);
}

TEST_P(ShippedTrackTest, TriggersAndViewpointsAreWhereTheyBelong) {
    ASSERT_NO_FATAL_FAILURE(Load());
    int timed = 0, traps = 0;
    for (Transform* t : manager->checkpointContainer->transform()->children()) {
        auto* cp = t->gameObject()->GetComponent<Checkpoint>();
        ASSERT_NE(cp, nullptr) << t->gameObject()->name;
        auto* box = t->gameObject()->GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isTrigger);
        if (cp->checkpointType == Checkpoint::CheckpointType::TimeCheckpoint) {
            ++timed;
            EXPECT_EQ(t->gameObject()->tag, "CheckPoint");
            EXPECT_GE(cp->timeToAdd, 5);
        } else {
            ++traps;
            EXPECT_EQ(t->gameObject()->tag, "SpeedTrap");
        }
        RaycastHit hit;
        ASSERT_TRUE(Down(t->position(), hit));
        EXPECT_TRUE(IsRoad(hit)) << t->gameObject()->name;
    }
    EXPECT_EQ(timed, info.checkpoints);
    EXPECT_GE(timed, 2);
    EXPECT_EQ(traps, def.race.speedTraps);
    EXPECT_FALSE(GameObject::FindGameObjectsWithTag("NitroTrigger").empty());
    // The cinematic viewpoints stand off the road, above the land.
    GameObject* cameras = GameObject::Find("CameraPositions");
    ASSERT_NE(cameras, nullptr);
    const int count = cameras->transform()->childCount();
    EXPECT_GE(count, 6);
    EXPECT_LE(count, 12);
    for (Transform* c : cameras->transform()->children()) {
        RaycastHit hit;
        ASSERT_TRUE(Down(c->position(), hit, 0)) << c->gameObject()->name;
        EXPECT_EQ(hit.collider->gameObject()->GetComponent<Terrain>() != nullptr, true)
            << c->gameObject()->name << " is over " << hit.collider->gameObject()->name;
        EXPECT_GT(hit.distance, 5);
    }
}

// The computer's drivers are told to slow down before every clearly slow bend they come to fast: the last
// metres before the bend lie inside a speed limit no faster than the bend.
TEST_P(ShippedTrackTest, TightBendsAreApproachedInsideSpeedLimits) {
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_FALSE(info.brakezonesLeftOut);
    const std::vector<Brakezone*> zones = engine->FindObjectsOfType<Brakezone>();
    ASSERT_EQ(static_cast<int>(zones.size()), info.brakezoneBoxes);
    for (Brakezone* z : zones) {
        EXPECT_EQ(z->gameObject()->layer(), LayerMask::NameToLayer("IgnoreRaycast"));
        auto* box = z->GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isTrigger);
        RaycastHit hit;
        ASSERT_TRUE(Down(z->transform()->position(), hit));
        EXPECT_TRUE(IsRoad(hit)) << z->gameObject()->name;
    }
    auto limitAt = [&](const Vector3& p) -> const Brakezone* {
        for (Brakezone* z : zones) {
            auto* box = z->GetComponent<BoxCollider>();
            const Vector3 local = z->transform()->InverseTransformPoint(p) - box->center;
            if (std::fabs(local.x) <= box->size.x / 2 && std::fabs(local.y) <= box->size.y / 2 &&
                std::fabs(local.z) <= box->size.z / 2)
                return z;
        }
        return nullptr;
    };
    const TrackBuildOptions options;
    const std::vector<float> profile = line.SpeedProfile(options.car);
    // The bend as a car meets it: its curvature over the car's length and a little more.
    auto bendSpeed = [&](int k) {
        float curvature = 0;
        for (int d = -16; d <= 16; ++d) curvature += std::fabs(line.station(k + d).curvature) / 33;
        return std::sqrt(options.car.grip / std::max(curvature, 1e-6f));
    };
    const float slow = 0.8f * options.brakezoneBelow;  ///< m/s, well under the limit
    const int n = line.count();
    int bends = 0;
    for (int k = 0; k < n; ++k) {
        if (bendSpeed(k) >= slow || bendSpeed(k - 1) < slow) continue;  // k starts a slow stretch
        float slowest = 1e9f;
        for (int j = k; bendSpeed(j) < slow && j < k + n; ++j) slowest = std::min(slowest, bendSpeed(j));
        const int before = static_cast<int>(60 / line.spacing());
        if (profile[static_cast<size_t>(((k - before) % n + n) % n)] < 1.3f * slowest)
            continue;  // not come to fast
        ++bends;
        const TrackStation& st = line.station(k - static_cast<int>(5 / line.spacing()));
        const Brakezone* limit = limitAt(st.position + st.normal());
        ASSERT_NE(limit, nullptr) << "the bend at " << line.station(k).s << " m (" << slowest
                                  << " m/s) has no speed limit";
        EXPECT_LE(limit->targetSpeed, slowest * 2.237f * 1.1f) << "at " << line.station(k).s << " m";
    }
    std::printf("[figures] %s: %d bends come to fast, %d speed limits\n", def.name.c_str(), bends,
                info.brakezones);
    if (GetParam().name == "Canyon Circuit") {
        EXPECT_GT(bends, 0) << "the hairpins are tight bends";
    }
}

TEST_P(ShippedTrackTest, RacersSpawnOnTheGridAndSettleOnTheRoad) {
    ASSERT_NO_FATAL_FAILURE(Load());
    for (int i = 0; i < 100; ++i) engine->RunFrame(kTrackSceneFrame);  // spawned at the first frame, 2 s to settle
    const std::vector<Statistics*> racers = engine->FindObjectsOfType<Statistics>();
    ASSERT_EQ(static_cast<int>(racers.size()), def.race.racers);
    for (Statistics* racer : racers) {
        const Transform* t = racer->transform();
        RaycastHit hit;
        bool road = false;
        for (const RaycastHit& h :
             Physics::RaycastAll(t->position() + Vector3::up * 2, Vector3::down, 10, kAllLayers))
            if (IsRoad(h)) {
                road = true;
                hit = h;
                break;
            }
        ASSERT_TRUE(road) << racer->gameObject()->name << " is not over the road";
        EXPECT_LT(t->position().y - hit.point.y, 1.0f) << racer->gameObject()->name << " rests on the road";
        EXPECT_GT(t->position().y - hit.point.y, -0.2f)
            << racer->gameObject()->name << " has not sunk into it";
        EXPECT_GT(t->up().y, 0.95f) << racer->gameObject()->name << " stands upright";
    }
}

// The computer's drivers get round a whole lap at racing speed and have it counted, in a checkpoints race,
// so the time checkpoints' clocks are also long enough for them. The front rows' look-ahead targets start
// past the line: this also shows the first node is within their reach.
TEST_P(ShippedTrackTest, ComputerDriversCompleteALap) {
    ASSERT_NO_FATAL_FAILURE(Load());
    manager->totalLaps = 1;
    manager->_raceType = RaceManager::RaceType::Checkpoints;
    std::vector<Statistics*> opponents;
    float fastest = 0;
    const float lowest = Terrain::activeTerrain()->GetPosition().y;
    for (int frame = 0; frame < 300 * 50; ++frame) {
        engine->RunFrame(kTrackSceneFrame);
        if (frame == 0)
            for (Statistics* s : engine->FindObjectsOfType<Statistics>())
                if (!s->CompareTag("Player")) opponents.push_back(s);
        bool all = !opponents.empty();
        for (Statistics* s : opponents) {
            all = all && s->finishedRace;
            ASSERT_GT(s->transform()->position().y, lowest)
                << s->gameObject()->name << " fell through the ground";
            if (auto* car = s->GetComponent<Car_Controller>()) fastest = std::max(fastest, car->currentSpeed);
        }
        if (all) break;
    }
    ASSERT_FALSE(opponents.empty());
    for (Statistics* s : opponents) {
        EXPECT_FALSE(s->knockedOut) << s->gameObject()->name << " ran out of time";
        EXPECT_TRUE(s->finishedRace) << s->gameObject()->name << " did not finish its lap (" << s->lap << ")";
        EXPECT_EQ(s->checkpoint, info.checkpoints)
            << s->gameObject()->name << " passed every time checkpoint";
        if (s->finishedRace)
            std::printf("[figures] %s: %s finished in %.1f s\n", def.name.c_str(),
                        s->gameObject()->name.c_str(), s->totalTimeCounter);
    }
    std::printf("[figures] %s: top speed %.0f mph\n", def.name.c_str(), fastest);
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedTrackTest, ::testing::ValuesIn(ShippedTracks()),
                         [](const ::testing::TestParamInfo<ShippedTrack>& info) {
                             std::string name;
                             for (char c : info.param.name)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

// The figure of eight passes over itself: the road is there twice, the upper pass at least the bridge
// clearance above the lower, and the route the progress trackers follow does not confuse the two.
TEST(TwinLoopTest, TheCrossingIsABridgeWithHeadroom) {
    PlayerData::ResetForTests();
    Engine engine(EngineConfig{7, {}, nullptr});
    engine.SetPhysics(CreateBulletWorld(engine));
    std::filesystem::path file;
    std::string error;
    ASSERT_TRUE(ResolveTrack("Twin Loop", engine.assetsFolder(), file, error)) << error;
    ASSERT_TRUE(LoadTrackScene(engine, file, &error)) << error;
    auto* circuit = RaceManager::instance->pathContainer->GetComponent<WaypointCircuit>();
    // Find where the route crosses itself on the ground: two samples far apart along it, close above the
    // ground.
    circuit->GetRoutePoint(0);  // the loop's length is filled on first use
    const float L = circuit->Length();
    ASSERT_GT(L, 1000);
    float bestGap = 1e9f, s1 = 0, s2 = 0;
    for (float a = 0; a < L; a += 2)
        for (float b = a + 100; b < L - 100 + a && b < L; b += 2) {
            const Vector3 p = circuit->GetRoutePosition(a), q = circuit->GetRoutePosition(b);
            const float d = std::hypot(p.x - q.x, p.z - q.z);
            if (d < bestGap) bestGap = d, s1 = a, s2 = b;
        }
    ASSERT_LT(bestGap, 3) << "the figure of eight crosses itself";
    const Vector3 low = circuit->GetRoutePosition(s1), high = circuit->GetRoutePosition(s2);
    const Vector3 top = low.y > high.y ? low : high, bottom = low.y > high.y ? high : low;
    const float sTop = low.y > high.y ? s1 : s2;
    EXPECT_GE(top.y - bottom.y, TrackLine::kBridgeClearance);
    // Straight down through the crossing: the bridge deck; and from under the deck, the road below.
    auto roadBelow = [&](const Vector3& from, RaycastHit& hit) {
        return Physics::Raycast(from, Vector3::down, hit, 50, kAllLayers) && hit.collider &&
               hit.collider->gameObject()->name.rfind("Road ", 0) == 0;
    };
    RaycastHit deck, below;
    ASSERT_TRUE(roadBelow(Vector3(bottom.x, top.y + 5, bottom.z), deck));
    EXPECT_NEAR(deck.point.y, top.y - 0.5f, 0.3f) << "the first road down is the bridge";
    ASSERT_TRUE(roadBelow(Vector3(bottom.x, deck.point.y - 0.5f, bottom.z), below));
    EXPECT_NEAR(below.point.y, bottom.y - 0.5f, 0.3f) << "under it, the lower pass";
    EXPECT_GE(deck.point.y - below.point.y, TrackLine::kBridgeClearance);
    // Nothing solid in between: a car on the lower pass has the headroom.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(below.point + Vector3::up * 0.5f, Vector3::up, hit, 20, kAllLayers));
    EXPECT_GT(hit.point.y - below.point.y, TrackLine::kBridgeClearance - 0.5f)
        << hit.collider->gameObject()->name;
    const std::vector<float> decks = {deck.point.y, below.point.y};
    // Barriers run along the bridge: a ray across the deck from its middle meets a wall on either side.
    const Vector3 along = circuit->GetRoutePosition(sTop + 1) - top;
    const Vector3 across = Vector3::Cross(Vector3::up, Vector3(along.x, 0, along.z)).normalized();
    for (float side : {-1.0f, 1.0f}) {
        RaycastHit wall;
        ASSERT_TRUE(
            Physics::Raycast(Vector3(top.x, decks[0] + 0.5f, top.z), across * side, wall, 20, kAllLayers));
        EXPECT_EQ(wall.collider->gameObject()->name.rfind("Barriers ", 0), 0u)
            << wall.collider->gameObject()->name;
    }
}

TEST(TrackCatalogTest, ShippedNamesFilesAndPathsResolve) {
    Engine engine;
    std::filesystem::path file;
    std::string error;
    for (const ShippedTrack& t : ShippedTracks()) {
        ASSERT_TRUE(ResolveTrack(t.name, engine.assetsFolder(), file, error)) << error;
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
        TrackDefinition def;
        ASSERT_TRUE(ReadTrackFile(file, def, error)) << error;
        EXPECT_EQ(def.name, t.name) << "the catalogue's name is the file's";
    }
    std::string lowered = "twin loop";
    ASSERT_TRUE(ResolveTrack(lowered, engine.assetsFolder(), file, error));
    EXPECT_EQ(file.filename(), "twin_loop.json");
    ASSERT_TRUE(ResolveTrack("canyon_circuit", engine.assetsFolder(), file, error));
    EXPECT_EQ(file.filename(), "canyon_circuit.json");
    const std::filesystem::path fixture =
        std::filesystem::path(NITROLAP_TEST_FIXTURES) / "tracks" / "good_oval.json";
    ASSERT_TRUE(ResolveTrack(fixture.string(), engine.assetsFolder(), file, error));
    EXPECT_EQ(file, fixture);
    EXPECT_FALSE(ResolveTrack("Moon Base", engine.assetsFolder(), file, error));
    EXPECT_NE(error.find("\"Seaside Oval\""), std::string::npos) << error;
}

// A broken file never gets as far as a scene; a good file outside the shipped set loads like a shipped one.
TEST(TrackCatalogTest, LoadingReportsBrokenFilesAndLoadsOthers) {
    Engine engine;
    engine.SetPhysics(CreateBulletWorld(engine));
    const std::filesystem::path dir = std::filesystem::path(NITROLAP_TEST_FIXTURES) / "tracks";
    std::string error;
    EXPECT_FALSE(LoadTrackScene(engine, dir / "low_bridge.json", &error));
    EXPECT_NE(error.find("low_bridge.json: /points/"), std::string::npos) << error;
    ASSERT_TRUE(LoadTrackScene(engine, dir / "good_bridge.json", &error)) << error;
    EXPECT_EQ(engine.activeScene().name, "High Bridge");
}

// A track with a dirt stretch: the road comes in two pieces with their own materials, and the surface
// table marks dirt off-road.
TEST(TrackBuilderTest, SurfacesSplitTheRoadAndFillTheTable) {
    Engine engine;
    engine.SetPhysics(CreateBulletWorld(engine));
    TrackDefinition def;
    std::string error;
    ASSERT_TRUE(ReadTrackFile(std::filesystem::path(NITROLAP_TEST_FIXTURES) / "tracks" / "good_oval.json",
                              def, error));
    for (size_t k = 5; k < 9; ++k) def.points[k].surface = "Dirt";
    Json doc;
    TrackBuildInfo info;
    ASSERT_TRUE(BuildTrackScene(def, doc, &error, {}, &info)) << error;
    ASSERT_TRUE(engine.sceneManager().LoadSceneFromJson(doc, def.name, &error)) << error;
    // Piece names ("Road Dirt 2") without their numbers -> the materials of those pieces.
    std::map<std::string, std::set<std::string>> pieces;
    for (MeshCollider* c : engine.FindObjectsOfType<MeshCollider>()) {
        std::string name = c->gameObject()->name;
        name = name.substr(0, name.find_last_of(' '));
        pieces[name].insert(c->sharedMaterialAsset() ? c->sharedMaterialAsset()->name : "");
    }
    EXPECT_EQ(pieces["Road Asphalt"], std::set<std::string>{"Asphalt"});
    EXPECT_EQ(pieces["Road Dirt"], std::set<std::string>{"Dirt"});
    EXPECT_EQ(pieces["Verges"], std::set<std::string>{"Grass"});
    EXPECT_EQ(pieces["Barriers"], std::set<std::string>{""});
    // The road's pieces together are one closed strip: every cross-section but the first shared by two quads.
    int triangles = 0;
    for (MeshCollider* c : engine.FindObjectsOfType<MeshCollider>())
        if (c->gameObject()->name.rfind("Road ", 0) == 0)
            triangles += static_cast<int>(c->triangles.size() / 3);
    EXPECT_EQ(triangles, 2 * info.meshStations);
    auto* table = engine.FindObjectOfType<SurfaceManager>();
    ASSERT_NE(table, nullptr);
    std::map<std::string, const SurfaceManager::PhysicMaterialSurface*> entries;
    for (const auto& e : table->physicMaterialSurface) entries[e.physicMaterial->name] = &e;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries["Asphalt"]->surfaceType, SurfaceManager::SurfaceType::OnRoad);
    EXPECT_EQ(entries["Dirt"]->surfaceType, SurfaceManager::SurfaceType::OffRoad);
    EXPECT_FALSE(entries["Dirt"]->isPenaltySurface);
    EXPECT_EQ(entries["Grass"]->surfaceType, SurfaceManager::SurfaceType::OffRoad);
    EXPECT_TRUE(entries["Grass"]->isPenaltySurface);
    // Every terrain entry names its texture: an entry without one would match every mesh the wheels touch.
    ASSERT_FALSE(table->terrainSurfaceTypes.empty());
    for (const auto& e : table->terrainSurfaceTypes) EXPECT_TRUE(e.texture) << e.surfaceName;
}

}  // namespace
}  // namespace nl
