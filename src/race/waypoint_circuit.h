// The closed racing line of a track: a ring of waypoints turned into a smooth loop that can be sampled by
// distance. Progress trackers sample it every frame to place their look-ahead targets.
#pragma once

#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace nl {

class WaypointCircuit : public Behaviour {
    NL_COMPONENT(WaypointCircuit, Behaviour)

  public:
    // A sample of the route: where it is and which way it runs there.
    struct RoutePoint {
        Vector3 position;   // world space
        Vector3 direction;  // unit length

        RoutePoint() = default;
        RoutePoint(const Vector3& position_, const Vector3& direction_)
            : position(position_), direction(direction_) {}
    };

    struct WaypointList {
        Ref<WaypointCircuit> circuit;       // back to the circuit that owns the list
        std::vector<Ref<Transform>> items;  // the waypoints, in route order

        static void Reflect(RecordBuilder<WaypointList>& r) {
            r.Field("circuit", &WaypointList::circuit).Field("items", &WaypointList::items);
        }
    };

    // Orders waypoints by name, byte by byte, so nodes named 000, 001, ... sort in route order.
    struct TransformNameComparer {
        int Compare(const Transform* x, const Transform* y) const;
        bool operator()(const Ref<Transform>& x, const Ref<Transform>& y) const { return Compare(x, y) < 0; }
    };

    WaypointList waypointList;
    std::vector<float> distances;  ///< m, cumulative loop length at each point (numPoints + 1 entries)
    int numPoints = 0;
    std::vector<Vector3> points;  // waypoint positions, the first repeated at the end
    // Control points of the last sample; kept as fields so tools can show what the spline used.
    int p0n = 0;
    int p1n = 0;
    int p2n = 0;
    int p3n = 0;
    float i = 0;  ///< position within the last sampled segment, 0..1
    Vector3 P0;
    Vector3 P1;
    Vector3 P2;
    Vector3 P3;
    bool showPath = true;
    float pathSmoothness = 100;  ///< line pieces used to draw the route in tools
    Color pathColor = Color::yellow;

    static void Reflect(TypeBuilder<WaypointCircuit>& t) {
        t.Field("waypointList", &WaypointCircuit::waypointList)
            .Field("distances", &WaypointCircuit::distances)
            .Field("numPoints", &WaypointCircuit::numPoints)
            .Field("points", &WaypointCircuit::points)
            .Field("p0n", &WaypointCircuit::p0n)
            .Field("p1n", &WaypointCircuit::p1n)
            .Field("p2n", &WaypointCircuit::p2n)
            .Field("p3n", &WaypointCircuit::p3n)
            .Field("i", &WaypointCircuit::i)
            .Field("P0", &WaypointCircuit::P0)
            .Field("P1", &WaypointCircuit::P1)
            .Field("P2", &WaypointCircuit::P2)
            .Field("P3", &WaypointCircuit::P3)
            .Field("showPath", &WaypointCircuit::showPath)
            .Field("pathSmoothness", &WaypointCircuit::pathSmoothness)
            .Field("pathColor", &WaypointCircuit::pathColor);
    }

    // Total loop length in metres; taken from the cached distances the first time the route is sampled.
    float Length() const { return length_; }
    void SetLength(float value) { length_ = value; }

    const std::vector<Ref<Transform>>& Waypoints() const { return waypointList.items; }

    void Awake() override;

    RoutePoint GetRoutePoint(float dist);
    Vector3 GetRoutePosition(float dist);
    static Vector3 CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                              float i);
    void CachePositionsAndDistances();
    // Authoring aid: the circuit object's direct children, sorted by name, become the waypoints.
    void AddWaypointsFromChildren();

  private:
    // Where the route is when it cannot be sampled (fewer than two cached points).
    Vector3 FallbackPosition() const;

    float length_ = 0;
    // The cached distances rise along the loop (no missing waypoint left a hole): sampling can then
    // bisect them instead of walking from the start, with the same answer.
    bool distancesRise_ = false;
};

}  // namespace nl
