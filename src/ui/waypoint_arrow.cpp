/*
 * Looks up an arrow once in Start, then turns it each frame towards the path waypoint that the
 * racer's currentNodeNumber selects. Statistics supplies both the path and the index, and
 * RaceManager decides whether the arrow is visible at all. Without an arrow, a Statistics or a
 * path, Update leaves everything as it is.
 */
#include "ui/waypoint_arrow.h"

#include <cstddef>
#include <vector>

#include "platform/core/mathf.h"
#include "platform/core/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "race/race_manager.h"
#include "race/statistics.h"

namespace nl {

NL_REGISTER_COMPONENT(WaypointArrow, 0)

namespace {

constexpr const char* kArrowName = "WaypointArrow";

// The arrow under `root`, hidden ones included, depth first in hierarchy order.
Transform* FindArrowUnder(Transform* root) {
    // Children go on the stack in reverse, so the first is popped first: with children A and B,
    // all of A's subtree is searched before B.
    std::vector<Transform*> stack(root->children().rbegin(), root->children().rend());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (t->gameObject()->name == kArrowName) return t;
        for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}

}  // namespace

void WaypointArrow::Reflect(TypeBuilder<WaypointArrow>& t) {
    t.Field("_stats", &WaypointArrow::_stats)
        .Field("waypointArrow", &WaypointArrow::waypointArrow)
        .Field("rotateSpeed", &WaypointArrow::rotateSpeed)
        .Field("show", &WaypointArrow::show);
}

void WaypointArrow::Start() {
    _stats = GetComponent<Statistics>();
    // The racer's own arrow first: with several cars carrying one, a scene-wide search by name could
    // hand this car another car's arrow.
    Transform* arrow = FindArrowUnder(transform());
    if (!arrow)
        if (GameObject* named = GameObject::Find(kArrowName)) arrow = named->transform();
    waypointArrow = arrow;
}

void WaypointArrow::Update() {
    if (!waypointArrow || !_stats || _stats->path.empty()) return;
    GameObject* arrowObject = waypointArrow->gameObject();
    const RaceManager* race = RaceManager::instance;
    const bool racing = show && race && race->raceStarted && !race->raceCompleted;
    if (!racing) {
        if (arrowObject->activeSelf()) arrowObject->SetActive(false);
        return;
    }
    if (!arrowObject->activeSelf()) arrowObject->SetActive(true);

    const int node = _stats->currentNodeNumber;
    // An index outside the path leaves the arrow visible at its last heading.
    if (node < 0 || static_cast<size_t>(node) >= _stats->path.size()) return;
    const Transform* waypoint = _stats->path[static_cast<size_t>(node)].get();
    if (!waypoint) return;
    const Vector3 toWaypoint = waypoint->position() - waypointArrow->position();
    if (toWaypoint.sqrMagnitude() < 1e-8f) return;  // standing on it: no direction to point in

    // A 0.02 s frame at speed 2 covers 4% of the remaining turn; the clamp stops a long frame from
    // overshooting.
    const Quaternion turned =
        Quaternion::Lerp(waypointArrow->rotation(), Quaternion::LookRotation(toWaypoint),
                         Mathf::Clamp01(Time::deltaTime() * rotateSpeed));
    // Only the yaw is kept, so a waypoint uphill does not tilt the arrow.
    waypointArrow->SetRotation(Quaternion::Euler(0, turned.eulerAngles().y, 0));
}

}  // namespace nl
