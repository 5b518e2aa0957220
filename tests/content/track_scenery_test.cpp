// What a track scene draws round the road: trees and rocks off the road and the barriers and on the
// ground, the same wood every build, no collider anywhere in the dressing, kerbs on the bends only,
// barrier faces turned to be seen, and a sun and sky in every scene.
#include "content/track_scenery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/track_catalog.h"
#include "content/track_props.h"
#include "content/track_road_mesh.h"
#include "content/track_scenery_mesh.h"
#include "menu/player_data.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/terrain.h"
#include "platform/render/light.h"
#include "platform/render/render_settings.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform.h"

namespace nl {
namespace {

class TrackSceneryTest : public ::testing::TestWithParam<ShippedTrack> {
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

    void Load(TrackBuildOptions options = {}) {
        std::string error;
        LogCapture log(true);
        ASSERT_TRUE(LoadTrackScene(*engine, file, &error, options, &info)) << error;
        EXPECT_EQ(log.Count(LogLevel::Error), 0u) << "loading logged errors";
    }

    // Every tree and rock as (world position of its foot or middle, reach, is a rock).
    struct Prop {
        Vector3 at;
        float size, reach;
        bool rock;
    };
    std::vector<Prop> Props() const {
        std::vector<Prop> out;
        for (TrackProps* props : engine->FindObjectsOfType<TrackProps>()) {
            const Vector3 origin = props->transform()->position();
            for (bool rock : {false, true}) {
                const std::vector<float>& list = rock ? props->rocks : props->trees;
                for (size_t i = 0; i + 4 < list.size(); i += TrackProps::kStride) {
                    const float size = list[i + 3];
                    out.push_back({origin + Vector3(list[i], list[i + 1], list[i + 2]), size,
                                   rock ? TrackProps::RockReach(size) : TrackProps::TreeReach(size), rock});
                }
            }
        }
        return out;
    }

    // The station nearest `p`, on the ground plane or (`level` false) in space, where the road passes
    // over itself.
    const TrackStation& Nearest(const Vector3& p, bool level = true) const {
        int best = 0;
        float bestD = 1e30f;
        for (int k = 0; k < line.count(); ++k) {
            const Vector3& q = line.station(k).position;
            const float d = (q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z) +
                            (level ? 0 : (q.y - p.y) * (q.y - p.y));
            if (d < bestD) bestD = d, best = k;
        }
        return line.station(best);
    }

    std::unique_ptr<Engine> engine;
    std::filesystem::path file;
    TrackDefinition def;
    TrackLine line;
    TrackBuildInfo info;
};

TEST_P(TrackSceneryTest, TreesAndRocksStandOffTheTrackOnTheGround) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const std::vector<Prop> props = Props();
    std::printf("[figures] %s: %d trees, %d rocks in %d patches; %d kerbed bends, %d arches\n",
                def.name.c_str(), info.scenery.trees, info.scenery.rocks, info.scenery.propPatches,
                info.scenery.kerbRuns, info.scenery.arches);
    ASSERT_EQ(static_cast<int>(props.size()), info.scenery.trees + info.scenery.rocks);
    EXPECT_GT(info.scenery.trees, 200) << "a wood round every track";
    EXPECT_GT(info.scenery.rocks, 20);
    const Terrain* terrain = Terrain::activeTerrain();
    ASSERT_NE(terrain, nullptr);
    int near = 0, far = 0;
    for (const Prop& p : props) {
        // Against every station of the line: clear of the road, the verges, the barriers and their margin.
        float gap = 1e30f;
        for (const TrackStation& st : line.stations())
            gap = std::min(
                gap, std::hypot(st.position.x - p.at.x, st.position.z - p.at.z) - line.HalfCorridor(st));
        ASSERT_GE(gap, kSceneryClearance + p.reach)
            << (p.rock ? "rock" : "tree") << " at " << p.at.x << ", " << p.at.z;
        // On the land: a tree's foot at the ground (its trunk reaches below), a rock set into it.
        const float ground = terrain->GetPosition().y + terrain->SampleHeight(p.at);
        if (p.rock) {
            ASSERT_LE(p.at.y, ground + 0.02f) << "rock at " << p.at.x << ", " << p.at.z;
            ASSERT_GE(p.at.y, ground - 0.3f * p.size) << "rock at " << p.at.x << ", " << p.at.z;
        } else {
            ASSERT_NEAR(p.at.y, ground, 0.05f) << "tree at " << p.at.x << ", " << p.at.z;
        }
        (gap < kSceneryClearance + 15 ? near : far) += 1;
    }
    // Thicker away from the track: the band next to the barriers is sparse. (Per area the band is much
    // smaller than the rest of the land too; this only asks that it does not hold most of the wood.)
    EXPECT_LT(near, far);
}

TEST_P(TrackSceneryTest, IsTheSameEveryBuild) {
    nlohmann::json a, b;
    std::string error;
    ASSERT_TRUE(BuildTrackScene(def, a, &error)) << error;
    ASSERT_TRUE(BuildTrackScene(def, b, &error)) << error;
    EXPECT_TRUE(a == b);
    // And the wood belongs to this track: another track grows another.
    TrackDefinition moved = def;
    moved.points[1].x += 1;
    EXPECT_NE(ScenerySeed(moved), ScenerySeed(def));
}

TEST_P(TrackSceneryTest, AddsNothingTheRaceCanTouch) {
    // The same colliders, triggers and layers with the dressing as without it.
    auto colliders = [&](bool scenery) {
        std::vector<std::string> out;
        TrackBuildOptions options;
        options.scenery = scenery;
        Load(options);
        for (Collider* c : engine->FindObjectsOfType<Collider>(true)) {
            std::string path;
            for (const Transform* t = c->transform(); t; t = t->parent())
                path = t->gameObject()->name + "/" + path;
            const Vector3 p = c->transform()->position();
            char where[96];
            std::snprintf(where, sizeof where, " %s layer %d at %.3f %.3f %.3f%s", c->GetType().name.c_str(),
                          c->gameObject()->layer(), p.x, p.y, p.z, c->isTrigger ? " trigger" : "");
            out.push_back(path + where);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<std::string> bare = colliders(false);
    ASSERT_NO_FATAL_FAILURE();
    const std::vector<std::string> dressed = colliders(true);
    EXPECT_EQ(bare, dressed);
    EXPECT_GT(info.scenery.trees, 0);
    for (const char* name : {"Scenery", "Sun", "Sky"}) {
        GameObject* o = GameObject::Find(name);
        ASSERT_NE(o, nullptr) << name;
        EXPECT_TRUE(o->GetComponentsInChildren<Collider>(true).empty()) << name;
    }
}

TEST_P(TrackSceneryTest, KerbsLineTheBendsAndNotTheStraights) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // The line's bend at a station, averaged over 10 m either side.
    auto bend = [&](const TrackStation& st) {
        float sum = 0;
        int n = 0;
        for (float d = -10; d <= 10; d += 1, ++n) sum += std::fabs(line.At(st.s + d).curvature);
        return sum / static_cast<float>(n);
    };
    std::vector<Vector3> kerb;  // corners, three per triangle
    for (MeshRenderer* r : engine->FindObjectsOfType<MeshRenderer>()) {
        const Mesh* mesh = r->GetComponent<MeshFilter>()->mesh();
        ASSERT_NE(mesh, nullptr) << r->gameObject()->name;
        for (int s = 0; s < mesh->subMeshCount() && s < static_cast<int>(r->materials.size()); ++s) {
            if (r->materials[static_cast<size_t>(s)].path != "Materials/Track/Kerb") continue;
            const SubMesh run = mesh->subMesh(s);
            for (int i = run.indexStart; i < run.indexStart + run.indexCount; ++i)
                kerb.push_back(
                    mesh->vertices()[static_cast<size_t>(mesh->triangles()[static_cast<size_t>(i)])]);
        }
    }
    ASSERT_FALSE(kerb.empty());
    EXPECT_GT(info.scenery.kerbRuns, 0);
    // How far (x, z) is from the nearest kerb triangle, on the ground plane.
    auto fromKerb = [&](const Vector3& p) {
        auto segment = [&](const Vector3& a, const Vector3& b) {
            const float dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
            const float t =
                len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0f, 1.0f) : 0;
            return std::hypot(p.x - a.x - t * dx, p.z - a.z - t * dz);
        };
        float best = 1e30f;
        for (size_t i = 0; i + 2 < kerb.size(); i += 3) {
            const Vector3 &a = kerb[i], &b = kerb[i + 1], &c = kerb[i + 2];
            auto edge = [&](const Vector3& u, const Vector3& v) {
                return (v.x - u.x) * (p.z - u.z) - (v.z - u.z) * (p.x - u.x);
            };
            const float e0 = edge(a, b), e1 = edge(b, c), e2 = edge(c, a);
            if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) return 0.0f;
            best = std::min({best, segment(a, b), segment(b, c), segment(c, a)});
        }
        return best;
    };
    // Every kerb is at a road's edge where it bends (allowing for the few metres it leads in and out).
    for (size_t i = 0; i < kerb.size(); i += 7) {
        const TrackStation& st = Nearest(kerb[i]);
        const float off = std::fabs(Vector3::Dot(kerb[i] - st.position, st.right));
        EXPECT_NEAR(off, st.width * 0.5f + 0.2f, 0.8f) << "at " << st.s << " m";
        // Kerbs lead in and out of a bend by a few metres; a straight stays bare.
        float bendNear = 0;
        for (float d = -12; d <= 12; d += 2) bendNear = std::max(bendNear, bend(line.At(st.s + d)));
        ASSERT_GT(bendNear, 1 / 300.0f) << "a kerb on a straight, at " << st.s << " m";
    }
    // Every tight bend of asphalt has kerbs on both edges (a dirt or grass stage goes without).
    const int asphalt = static_cast<int>(FindTrackSurface("Asphalt") - TrackSurfaces().data());
    for (int k = 0; k < line.count(); k += 20) {
        const TrackStation& st = line.station(k);
        if (bend(st) < 1 / 90.0f || st.surface != asphalt) continue;
        for (float side : {-1.0f, 1.0f})
            EXPECT_LT(fromKerb(st.SurfacePoint(side * (st.width * 0.5f + 0.1f))), 0.01f)
                << "no kerb at " << st.s << " m, " << (side < 0 ? "left" : "right");
    }
}

TEST_P(TrackSceneryTest, BarriersFaceTheRoadAndTheLand) {
    ASSERT_NO_FATAL_FAILURE(Load());
    int inner = 0, outer = 0;
    for (TrackRoadMesh* road : engine->FindObjectsOfType<TrackRoadMesh>()) {
        if (road->mapping != TrackRoadMesh::Mapping::Wall) continue;
        const Mesh* mesh = road->mesh().get();
        ASSERT_NE(mesh, nullptr) << road->gameObject()->name;
        const auto& v = mesh->vertices();
        const auto& t = mesh->triangles();
        for (size_t i = 0; i < t.size(); i += 3 * 11) {
            const Vector3 a = v[static_cast<size_t>(t[i])], b = v[static_cast<size_t>(t[i + 1])],
                          c = v[static_cast<size_t>(t[i + 2])];
            const Vector3 facing = Vector3::Cross(b - a, c - a).normalized();
            const Vector3 middle = (a + b + c) * (1.0f / 3.0f);
            const TrackStation& st = Nearest(middle, false);
            const Vector3 toRoad =
                Vector3(st.position.x - middle.x, 0, st.position.z - middle.z).normalized();
            const float d = std::hypot(st.position.x - middle.x, st.position.z - middle.z);
            const float wall = st.width * 0.5f + static_cast<float>(def.vergeWidth);
            if (std::fabs(facing.y) > 0.7f) {
                EXPECT_GT(facing.y, 0) << "a barrier's top faces up";
            } else if (d < wall + 0.1f) {
                EXPECT_GT(Vector3::Dot(facing, toRoad), 0.7f) << "inner face, " << road->gameObject()->name;
                ++inner;
            } else if (d > wall + TrackLine::kBarrierThickness - 0.1f) {
                EXPECT_LT(Vector3::Dot(facing, toRoad), -0.7f) << "outer face, " << road->gameObject()->name;
                ++outer;
            }
        }
        // The stripes run along the wall.
        EXPECT_EQ(mesh->uv().size(), v.size());
    }
    EXPECT_GT(inner, 0);
    EXPECT_GT(outer, 0);
}

TEST_P(TrackSceneryTest, HasOneSunAndOneSkyWithFogForItsSize) {
    ASSERT_NO_FATAL_FAILURE(Load());
    EXPECT_EQ(engine->FindObjectsOfType<Light>().size(), 1u);
    EXPECT_EQ(engine->FindObjectsOfType<RenderSettings>().size(), 1u);
    Light* sun = Light::sun();
    ASSERT_NE(sun, nullptr);
    EXPECT_NE(sun->shadows, LightShadows::None);
    const Vector3 down = sun->transform()->forward();
    EXPECT_LT(down.y, -0.5f) << "a sun high enough to light the road";
    RenderSettings* sky = RenderSettings::current();
    ASSERT_NE(sky, nullptr);
    EXPECT_TRUE(sky->fog);
    // At the far edge of the land the fog is thick; 150 m up the road it is still thin.
    const Terrain* terrain = Terrain::activeTerrain();
    const float extent = std::max(terrain->terrainData.size.x, terrain->terrainData.size.z);
    auto fog = [&](float d) { return 1 - std::exp(-std::pow(sky->fogDensity * d, 2.0f)); };
    EXPECT_GT(fog(std::max(extent, 600.0f)), 0.7f);
    EXPECT_LT(fog(150), 0.25f);
}

TEST_P(TrackSceneryTest, Figures) {
    // What the dressing costs a race's start: building the scene and loading it, the best of a few tries.
    using Clock = std::chrono::steady_clock;
    double best[2][2] = {{1e9, 1e9}, {1e9, 1e9}};
    int drawn[2] = {0, 0};
    for (int round = 0; round < 4; ++round)
        for (int scenery = 0; scenery < 2; ++scenery) {
            TrackBuildOptions options;
            options.scenery = scenery;
            nlohmann::json doc;
            const auto t0 = Clock::now();
            ASSERT_TRUE(BuildTrackScene(def, doc, nullptr, options, &info));
            const auto t1 = Clock::now();
            std::string error;
            ASSERT_TRUE(engine->sceneManager().LoadSceneFromJson(doc, def.name, &error)) << error;
            const auto t2 = Clock::now();
            best[scenery][0] =
                std::min(best[scenery][0], std::chrono::duration<double, std::milli>(t1 - t0).count());
            best[scenery][1] =
                std::min(best[scenery][1], std::chrono::duration<double, std::milli>(t2 - t1).count());
            drawn[scenery] = 0;
            for (MeshRenderer* r : engine->FindObjectsOfType<MeshRenderer>())
                drawn[scenery] += static_cast<int>(r->materials.size());
        }
    std::printf(
        "[figures] %s: build %.1f -> %.1f ms, load %.1f -> %.1f ms with the dressing; %d -> %d drawn runs\n",
        def.name.c_str(), best[0][0], best[1][0], best[0][1], best[1][1], drawn[0], drawn[1]);
}

INSTANTIATE_TEST_SUITE_P(Shipped, TrackSceneryTest, ::testing::ValuesIn(ShippedTracks()),
                         [](const ::testing::TestParamInfo<ShippedTrack>& p) {
                             std::string name;
                             for (char c : p.param.name)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

// Dressing written wrongly into a scene is refused with the object named, never drawn half-made.
TEST(TrackSceneryMeshTest, RefusesArraysThatDoNotFit) {
    Engine engine(EngineConfig{1, {}, nullptr});
    struct Case {
        const char* fields;
        const char* message;
    } cases[] = {
        {R"({"vertices": [[0,0,0],[1,0,0],[0,0,1]], "triangles": [0, 1, 3]})", "Bad"},
        {R"({"vertices": [[0,0,0],[1,0,0],[0,0,1]], "triangles": [0, 2, 1], "subMeshes": [2]})",
         "sub-meshes"},
        {R"({"vertices": [[0,0,0],[1,0,0],[0,0,1]], "uv": [[0,0]], "triangles": [0, 2, 1]})", "Bad"},
    };
    for (const Case& c : cases) {
        LogCapture log(true);
        const std::string doc = R"({"objects": [{"name": "Bad", "components": [{"type": "MeshFilter"},
            {"type": "TrackSceneryMesh", "fields": )" +
                                std::string(c.fields) + "}]}]}";
        std::string error;
        ASSERT_TRUE(engine.sceneManager().LoadSceneFromJson(nlohmann::json::parse(doc), "bad", &error))
            << error;
        GameObject* bad = GameObject::Find("Bad");
        ASSERT_NE(bad, nullptr);
        EXPECT_FALSE(bad->GetComponent<TrackSceneryMesh>()->mesh()) << c.fields;
        EXPECT_EQ(bad->GetComponent<MeshFilter>()->mesh(), nullptr) << c.fields;
        ASSERT_GE(log.Count(LogLevel::Error), 1u) << c.fields;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.message)) << c.fields;
    }
}

TEST(TrackPropsTest, RefusesListsThatAreNotWholeProps) {
    Engine engine(EngineConfig{1, {}, nullptr});
    for (const char* fields : {R"({"trees": [1, 2, 3, 4]})", R"({"rocks": [1, 2, 3, 0, 0]})"}) {
        LogCapture log(true);
        const std::string doc = R"({"objects": [{"name": "Wood", "components": [{"type": "MeshFilter"},
            {"type": "TrackProps", "fields": )" +
                                std::string(fields) + "}]}]}";
        std::string error;
        ASSERT_TRUE(engine.sceneManager().LoadSceneFromJson(nlohmann::json::parse(doc), "wood", &error))
            << error;
        GameObject* wood = GameObject::Find("Wood");
        ASSERT_NE(wood, nullptr);
        EXPECT_FALSE(wood->GetComponent<TrackProps>()->mesh()) << fields;
        ASSERT_EQ(log.Count(LogLevel::Error), 1u) << fields;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "\"Wood\"")) << fields;
    }
    // A well-formed tree and rock make one mesh with a colour per vertex.
    LogCapture log(true);
    const std::string doc = R"({"objects": [{"name": "Wood", "components": [{"type": "MeshFilter"},
        {"type": "TrackProps", "fields": {"trees": [0, 0, 0, 8, 30], "rocks": [5, 0, 0, 1.5, 0]}}]}]})";
    std::string error;
    ASSERT_TRUE(engine.sceneManager().LoadSceneFromJson(nlohmann::json::parse(doc), "wood", &error)) << error;
    const Mesh* mesh = GameObject::Find("Wood")->GetComponent<MeshFilter>()->mesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->colors32().size(), mesh->vertices().size());
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    // The tree stands on its foot: nothing of it below the trunk's sunk end, its top at its height.
    float low = 1e9f, high = -1e9f;
    for (const Vector3& v : mesh->vertices())
        if (v.x < 3) low = std::min(low, v.y), high = std::max(high, v.y);
    EXPECT_NEAR(low, -TrackProps::kTrunkSink, 1e-4f);
    EXPECT_NEAR(high, 8, 1e-4f);
}

}  // namespace
}  // namespace nl
