// The racing line: cached segments, sampling by distance, wrapping, directions, and the authoring helpers.
#include "race/waypoint_circuit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"

namespace nl {
namespace {

using RoutePoint = WaypointCircuit::RoutePoint;

// Joins a prefix and a number (spelt out so GCC 12's -Wrestrict false alarm on "x" + to_string stays away).
std::string Label(std::string prefix, size_t k) {
    return prefix += std::to_string(k);
}

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

bool IsFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class WaypointCircuitTest : public ::testing::Test {
  protected:
    // A container with one child per position, listed in the circuit in that order. The container stays
    // inactive while the list is filled so the circuit's creation sees the finished list, as it does
    // when a scene loads.
    WaypointCircuit* MakeCircuit(const std::vector<Vector3>& positions) {
        GameObject* container = engine.CreateGameObject("Path");
        container->SetActive(false);
        auto* circuit = container->AddComponent<WaypointCircuit>();
        for (size_t k = 0; k < positions.size(); ++k) {
            GameObject* node = engine.CreateGameObject(Label("node", k));
            node->transform()->SetParent(container->transform(), false);
            node->transform()->SetLocalPosition(positions[k]);
            circuit->waypointList.items.emplace_back(node->transform());
        }
        container->SetActive(true);
        return circuit;
    }

    Engine engine{EngineConfig{}};
};

// An uneven quadrilateral: every segment has its own length, so a missing closing segment shows.
const std::vector<Vector3> kQuad = {{0, 0, 0}, {10, 0, 0}, {10, 0, 20}, {0, 0, 5}};
const float kQuadSegments[] = {10, 20, std::sqrt(100.0f + 225.0f), 5};

TEST_F(WaypointCircuitTest, CreationCachesPointsAndCumulativeDistancesIncludingTheClosingSegment) {
    WaypointCircuit* circuit = MakeCircuit(kQuad);
    const size_t n = kQuad.size();
    EXPECT_EQ(circuit->numPoints, 4);
    ASSERT_EQ(circuit->points.size(), n + 1);
    ASSERT_EQ(circuit->distances.size(), n + 1);
    EXPECT_EQ(circuit->waypointList.circuit.get(), circuit);

    float accumulated = 0;
    for (size_t k = 0; k <= n; ++k) {
        EXPECT_EQ(circuit->points[k], kQuad[k % n]) << "point " << k;
        EXPECT_NEAR(circuit->distances[k], accumulated, 1e-4f) << "distance " << k;
        if (k < n) accumulated += kQuadSegments[k];
    }

    EXPECT_EQ(circuit->Length(), 0) << "filled on first use, not at creation";
    circuit->GetRoutePoint(1);
    EXPECT_EQ(circuit->Length(), circuit->distances.back());
}

TEST_F(WaypointCircuitTest, RoutePassesThroughEveryWaypointAtItsDistance) {
    WaypointCircuit* circuit = MakeCircuit(kQuad);
    // Distance 0 is the very end of the closing segment (i = 1), so waypoint 0 comes out exactly.
    EXPECT_EQ(circuit->GetRoutePosition(0), kQuad[0]);
    EXPECT_EQ(circuit->p2n, 0);
    EXPECT_EQ(circuit->i, 1.0f);
    for (size_t k = 0; k < kQuad.size(); ++k)
        ExpectNear(circuit->GetRoutePosition(circuit->distances[k]), kQuad[k], 1e-4f,
                   "waypoint " + std::to_string(k));
}

TEST_F(WaypointCircuitTest, DistancesWrapAroundTheLoopInBothDirections) {
    WaypointCircuit* circuit = MakeCircuit(kQuad);
    circuit->GetRoutePoint(0);  // fills Length
    const float total = circuit->Length();
    for (float d : {0.0f, 3.5f, 10.0f, 27.25f, total - 0.05f}) {
        const RoutePoint base = circuit->GetRoutePoint(d);
        for (float shifted : {d + total, d - total, d + 3 * total, d - 2 * total}) {
            const RoutePoint wrapped = circuit->GetRoutePoint(shifted);
            const std::string what = "d = " + std::to_string(d) + " as " + std::to_string(shifted);
            ExpectNear(wrapped.position, base.position, 2e-3f, what);
            ExpectNear(wrapped.direction, base.direction, 2e-2f, what);
        }
    }
}

TEST_F(WaypointCircuitTest, DirectionAtAWaypointFollowsTheRouteTowardsTheNext) {
    WaypointCircuit* circuit = MakeCircuit(kQuad);
    const size_t n = kQuad.size();
    for (size_t k = 0; k < n; ++k) {
        const RoutePoint rp = circuit->GetRoutePoint(circuit->distances[k]);
        const Vector3 next = kQuad[(k + 1) % n], previous = kQuad[(k + n - 1) % n];
        const std::string what = "waypoint " + std::to_string(k);
        EXPECT_NEAR(rp.direction.magnitude(), 1.0f, 1e-4f) << what;
        EXPECT_GT(Vector3::Dot(rp.direction, next - kQuad[k]), 0) << what;
        // A uniform Catmull-Rom spline leaves a waypoint along the chord from the previous to the next one.
        EXPECT_GT(Vector3::Dot(rp.direction, (next - previous).normalized()), 0.995f) << what;
    }
}

TEST_F(WaypointCircuitTest, TwoWaypointsMakeALoopOfTwoSegmentsThroughBoth) {
    WaypointCircuit* circuit = MakeCircuit({{0, 0, 0}, {10, 0, 0}});
    ASSERT_EQ(circuit->distances.size(), 3u);
    EXPECT_EQ(circuit->distances[2], 20.0f);
    // Out along the first segment, back along the second; x = 30 i^2 - 20 i^3 on the way out.
    struct Case {
        float dist, x, directionX;
    };
    const Case cases[] = {{0, 0, 1},   {2.5f, 1.5625f, 1},  {5, 5, 1}, {10, 10, -1}, {12.5f, 8.4375f, -1},
                          {15, 5, -1}, {19.5f, 0.0725f, -1}};
    for (const Case& c : cases) {
        const RoutePoint rp = circuit->GetRoutePoint(c.dist);
        const std::string what = "dist " + std::to_string(c.dist);
        ExpectNear(rp.position, {c.x, 0, 0}, 1e-3f, what);
        EXPECT_NEAR(rp.direction.x, c.directionX, 1e-4f) << what;
    }
}

TEST(WaypointCircuitCatmullRom, MatchesHandComputedValues) {
    const Vector3 p0{0, 0, 0}, p1{1, 0, 0}, p2{2, 1, 0}, p3{4, 1, 2};
    struct Case {
        float i;
        Vector3 expected;
    };
    const Case cases[] = {
        {0, p1}, {0.25f, {1.2265625f, 0.203125f, -0.046875f}}, {0.5f, {1.4375f, 0.5f, -0.125f}}, {1, p2}};
    for (const Case& c : cases)
        ExpectNear(WaypointCircuit::CatmullRom(p0, p1, p2, p3, c.i), c.expected, 1e-6f,
                   "i = " + std::to_string(c.i));
}

// Rings that cannot be sampled properly must still give a finite point and a unit direction, silently:
// progress trackers ask three times per racer per frame.
TEST_F(WaypointCircuitTest, DegenerateRingsGiveFinitePointsWithoutLogging) {
    struct Case {
        const char* what;
        std::vector<Vector3> positions;
        Vector3 expected;  // where every sample lands
    };
    const Case cases[] = {
        {"no waypoints", {}, {0, 0, 0}},
        {"one waypoint", {{3, 1, 4}}, {3, 1, 4}},
        {"all on one spot", {{2, 0, 2}, {2, 0, 2}, {2, 0, 2}}, {2, 0, 2}},
    };
    for (const Case& c : cases) {
        WaypointCircuit* circuit = MakeCircuit(c.positions);
        LogCapture log;
        for (float d : {0.0f, 1.0f, -7.0f, 1e6f, std::numeric_limits<float>::quiet_NaN()}) {
            const RoutePoint rp = circuit->GetRoutePoint(d);
            const std::string what = std::string(c.what) + ", d = " + std::to_string(d);
            ExpectNear(rp.position, c.expected, 1e-5f, what);
            EXPECT_NEAR(rp.direction.magnitude(), 1.0f, 1e-4f) << what;
        }
        EXPECT_EQ(log.size(), 0u) << c.what;
        engine.DestroyImmediate(circuit->gameObject());
    }
}

TEST_F(WaypointCircuitTest, HostileDistancesAndLengthsStayOnTheRoute) {
    WaypointCircuit* circuit = MakeCircuit(kQuad);
    // A racer whose progress went bad must not spread NaN through every tracker that follows it.
    for (float d : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
        const RoutePoint rp = circuit->GetRoutePoint(d);
        EXPECT_TRUE(IsFinite(rp.position)) << d;
        EXPECT_NEAR(rp.direction.magnitude(), 1.0f, 1e-4f) << d;
    }

    circuit->SetLength(1000);  // a tool set it, or the waypoints were re-cached shorter
    const Vector3 p = circuit->GetRoutePosition(900);
    EXPECT_LT(circuit->p2n, 4);
    ExpectNear(p, kQuad[0], 1e-4f, "past the cached loop the route holds at its end");
}

TEST_F(WaypointCircuitTest, AMissingWaypointLeavesAZeroPointAndAddsNoLength) {
    GameObject* container = engine.CreateGameObject("Path");
    container->SetActive(false);
    auto* circuit = container->AddComponent<WaypointCircuit>();
    const Vector3 positions[] = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    for (const Vector3& p : positions) {
        GameObject* node = engine.CreateGameObject("node");
        node->transform()->SetPosition(p);
        circuit->waypointList.items.emplace_back(node->transform());
    }
    engine.DestroyImmediate(circuit->waypointList.items[2]->gameObject());
    container->SetActive(true);

    ASSERT_EQ(circuit->points.size(), 5u);
    // Segments 1-2 and 2-3 are gone, so entries 1 and 2 stay zero; 0-1 (10) and 3-0 (10) remain.
    EXPECT_EQ(circuit->points[1], Vector3::zero);
    EXPECT_EQ(circuit->points[2], Vector3::zero);
    EXPECT_EQ(circuit->distances[2], 0.0f);
    EXPECT_EQ(circuit->distances[3], 10.0f);
    EXPECT_EQ(circuit->distances[4], 20.0f);
    for (float d : {0.0f, 5.0f, 15.0f}) EXPECT_TRUE(IsFinite(circuit->GetRoutePoint(d).position)) << d;
}

TEST_F(WaypointCircuitTest, AListFilledAfterCreationIsCachedOnFirstUse) {
    GameObject* container = engine.CreateGameObject("Path");
    auto* circuit = container->AddComponent<WaypointCircuit>();  // awoken at once, with an empty list
    ASSERT_TRUE(circuit->points.empty());
    for (const Vector3& p : kQuad) {
        GameObject* node = engine.CreateGameObject("node");
        node->transform()->SetPosition(p);
        circuit->waypointList.items.emplace_back(node->transform());
    }
    ExpectNear(circuit->GetRoutePosition(10), kQuad[1], 1e-4f, "second waypoint");
    EXPECT_EQ(circuit->numPoints, 4);
    EXPECT_EQ(circuit->points.size(), 5u);
}

TEST_F(WaypointCircuitTest, AddWaypointsFromChildrenSortsDirectChildrenByName) {
    GameObject* container = engine.CreateGameObject("Path");
    auto* circuit = container->AddComponent<WaypointCircuit>();
    // Hierarchy order differs from name order; a grandchild is not a waypoint.
    for (const char* name : {"002", "000", "010", "001"}) {
        GameObject* node = engine.CreateGameObject(name);
        node->transform()->SetParent(container->transform(), false);
    }
    GameObject* grandchild = engine.CreateGameObject("0000");
    grandchild->transform()->SetParent(container->transform()->GetChild(0), false);

    circuit->AddWaypointsFromChildren();

    std::vector<std::string> listed;
    for (const Ref<Transform>& w : circuit->Waypoints()) listed.push_back(w->name());
    EXPECT_EQ(listed, (std::vector<std::string>{"000", "001", "002", "010"}));
    EXPECT_EQ(container->transform()->GetChild(0)->name(), "002") << "the hierarchy itself is left as it was";
    EXPECT_EQ(circuit->waypointList.circuit.get(), circuit);

    const WaypointCircuit::TransformNameComparer comparer;
    const Transform* a = container->transform()->GetChild(1);  // "000"
    const Transform* b = container->transform()->GetChild(0);  // "002"
    EXPECT_LT(comparer.Compare(a, b), 0);
    EXPECT_GT(comparer.Compare(b, a), 0);
    EXPECT_EQ(comparer.Compare(a, a), 0);
    EXPECT_LT(comparer.Compare(nullptr, a), 0);
}

// The circuit's fields read through the scene format, with its waypoints as references to objects of
// the file, and its creation caches them.
TEST_F(WaypointCircuitTest, SceneFileListsWaypointsByReference) {
    using Json = nlohmann::json;
    Json children = Json::array();
    Json items = Json::array();
    for (size_t k = 0; k < kQuad.size(); ++k) {
        const std::string id = Label("w", k);
        children.push_back(
            Json{{"id", id}, {"name", Label("00", k)}, {"position", {kQuad[k].x, kQuad[k].y, kQuad[k].z}}});
        items.push_back(Json{{"ref", id}});
    }
    Json fields = {{"waypointList", {{"circuit", {{"ref", "path"}}}, {"items", items}}},
                   {"showPath", false},
                   {"pathSmoothness", 40},
                   {"pathColor", {0, 1, 0, 1}}};
    Json component = {{"type", "WaypointCircuit"}, {"fields", fields}};
    Json path = {
        {"id", "path"}, {"name", "Path"}, {"components", Json::array({component})}, {"children", children}};
    const Json doc = {{"objects", Json::array({path})}};

    std::string error;
    ASSERT_TRUE(engine.sceneManager().LoadSceneFromJson(doc, "CircuitScene", &error)) << error;
    auto* circuit = engine.FindObjectOfType<WaypointCircuit>();
    ASSERT_NE(circuit, nullptr);
    EXPECT_EQ(circuit->numPoints, 4);
    ASSERT_EQ(circuit->points.size(), 5u);
    for (size_t k = 0; k <= kQuad.size(); ++k) EXPECT_EQ(circuit->points[k], kQuad[k % kQuad.size()]) << k;
    EXPECT_NEAR(circuit->distances.back(), 10 + 20 + kQuadSegments[2] + 5, 1e-4f);
    EXPECT_EQ(circuit->waypointList.circuit.get(), circuit);
    EXPECT_EQ(circuit->Waypoints()[1]->name(), "001");
    EXPECT_FALSE(circuit->showPath);
    EXPECT_EQ(circuit->pathSmoothness, 40);
    EXPECT_EQ(circuit->pathColor.g, 1);
    EXPECT_EQ(circuit->pathColor.r, 0);
}

}  // namespace
}  // namespace nl
