#include "race/waypoint_circuit.h"

#include <algorithm>
#include <cmath>

#include "platform/core/mathf.h"
#include "platform/scene/game_object.h"

namespace nl {

NL_REGISTER_COMPONENT(WaypointCircuit, 0)

int WaypointCircuit::TransformNameComparer::Compare(const Transform* x, const Transform* y) const {
    // A missing waypoint sorts first rather than crashing the tool that sorts.
    if (!x || !y) return (x ? 1 : 0) - (y ? 1 : 0);
    int c = x->name().compare(y->name());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void WaypointCircuit::Awake() {
    // Nothing in a built game keeps the back reference up to date for us, so the circuit claims its list.
    if (!waypointList.circuit) waypointList.circuit = this;
    if (waypointList.items.size() >= 2) CachePositionsAndDistances();
    numPoints = static_cast<int>(waypointList.items.size());
}

void WaypointCircuit::CachePositionsAndDistances() {
    const std::vector<Ref<Transform>>& items = waypointList.items;
    const size_t n = items.size();
    // assign keeps the arrays' memory when the count has not grown: tools re-cache often.
    points.assign(n + 1, Vector3{});
    distances.assign(n + 1, 0.0f);
    if (n == 0) return;  // an empty ring has no segments (and k mod 0 has no answer)

    float accumulated = 0;
    for (size_t k = 0; k <= n; ++k) {
        const Transform* a = items[k % n].get();
        const Transform* b = items[(k + 1) % n].get();
        if (!a || !b) continue;  // a missing waypoint leaves a zero point and adds no length
        const Vector3 pa = a->position();
        points[k] = pa;
        distances[k] = accumulated;
        accumulated += Vector3::Distance(pa, b->position());
    }
    distancesRise_ = std::is_sorted(distances.begin(), distances.end());
}

Vector3 WaypointCircuit::FallbackPosition() const {
    // One waypoint is a route that never moves; none at all leaves the circuit object as the best guess.
    for (const Ref<Transform>& w : waypointList.items)
        if (w) return w->position();
    return transform()->position();
}

Vector3 WaypointCircuit::GetRoutePosition(float dist) {
    // A circuit filled in after its creation (a track built in code) caches on its first sample instead of
    // sending every racer to one spot for the whole race.
    if (points.empty() && waypointList.items.size() >= 2) {
        CachePositionsAndDistances();
        numPoints = static_cast<int>(waypointList.items.size());
    }
    // Index by what was actually cached: numPoints and the arrays are public and can disagree.
    const size_t cached = std::min(points.size(), distances.size());
    if (cached < 3) return FallbackPosition();
    const int n = static_cast<int>(cached) - 1;

    if (length_ == 0) length_ = distances[static_cast<size_t>(n)];

    // Repeat gives 0 for a zero (or negative) length, so a degenerate loop never divides by zero.
    if (!std::isfinite(dist)) dist = 0;
    dist = Mathf::Repeat(dist, length_);

    // Bounded: a Length set larger than the cached loop must not walk off the end.
    int point = 0;
    if (distancesRise_ && distances.size() == points.size()) {
        point = static_cast<int>(std::lower_bound(distances.begin(), distances.begin() + n, dist) - distances.begin());
    } else {
        while (point < n && distances[static_cast<size_t>(point)] < dist) ++point;
    }

    p1n = (point - 1 + n) % n;
    p2n = point;
    i = Mathf::InverseLerp(distances[static_cast<size_t>(p1n)], distances[static_cast<size_t>(p2n)], dist);
    p0n = (point - 2 + n) % n;
    p3n = (point + 1) % n;
    p2n = p2n % n;

    P0 = points[static_cast<size_t>(p0n)];
    P1 = points[static_cast<size_t>(p1n)];
    P2 = points[static_cast<size_t>(p2n)];
    P3 = points[static_cast<size_t>(p3n)];
    return CatmullRom(P0, P1, P2, P3, i);
}

Vector3 WaypointCircuit::CatmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                                    const Vector3& p3, float i) {
    return 0.5f * (2.0f * p1 + (-p0 + p2) * i + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * i * i +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * i * i * i);
}

WaypointCircuit::RoutePoint WaypointCircuit::GetRoutePoint(float dist) {
    // The direction comes from a second sample a tenth of a metre further on.
    const Vector3 p = GetRoutePosition(dist);
    const Vector3 q = GetRoutePosition(dist + 0.1f);
    Vector3 direction = (q - p).normalized();
    // A route that does not move (all waypoints on one spot, or fewer than two) still needs a unit
    // direction for whoever aims along it: the circuit object's forward is the only one we have.
    if (direction == Vector3::zero) direction = transform()->forward();
    return RoutePoint(p, direction);
}

void WaypointCircuit::AddWaypointsFromChildren() {
    std::vector<Ref<Transform>> children;
    children.reserve(transform()->children().size());
    for (Transform* child : transform()->children()) children.emplace_back(child);
    std::stable_sort(children.begin(), children.end(), TransformNameComparer{});
    waypointList.items = std::move(children);
    waypointList.circuit = this;
}

}  // namespace nl
