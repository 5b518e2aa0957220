#include "race/path_creator.h"

#include <cstdio>

#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace nl {

NL_REGISTER_COMPONENT(PathCreator, 0)

namespace {
constexpr float kGroundRayLength = 500;  ///< m
}

void PathCreator::AppendActive(Transform* t) {
    if (!t->gameObject()->activeInHierarchy()) return;
    nodes.emplace_back(t);
    for (Transform* child : t->children()) AppendActive(child);
}

void PathCreator::CollectNodes() {
    // Refilled in place every frame: clear keeps the capacity, so a steady path allocates nothing.
    nodes.clear();
    AppendActive(transform());
}

void PathCreator::Update() {
    CollectNodes();
    // The lines between nodes are an editor view aid only; a built game just keeps the names in order.
    int counter = 0;
    char label[16];
    for (const Ref<Transform>& node : nodes) {
        if (node.get() == transform()) continue;
        std::snprintf(label, sizeof label, "%03d", counter++);
        std::string& name = node->gameObject()->name;
        if (name != label) name = label;
    }
}

void PathCreator::AlignToGround() {
    // A tool may run before the first frame has filled the list.
    CollectNodes();
    const int ground = LayerMask::NameToLayer("Ground");
    const int water = LayerMask::NameToLayer("Water");
    const Vector3 down = -transform()->up();
    for (size_t k = 1; k < nodes.size(); ++k) {
        Transform* node = nodes[k].get();
        if (!node) continue;
        RaycastHit hit;
        if (!Physics::Raycast(node->position(), down, hit, kGroundRayLength)) continue;
        Transform* hitObject = hit.transform;  // the hit collider's object
        if (!hitObject) continue;
        const int layer = hitObject->gameObject()->layer();
        if (layer != ground && layer != water) continue;  // a bridge or a car in the way is not the ground
        // The hit object's origin, not the hit point: the track's ground pieces sit with their origin on
        // the driving surface.
        Vector3 p = node->position();
        p.y = hitObject->position().y;
        node->SetPosition(p);
    }
}

void PathCreator::DeleteLastNode() {
    CollectNodes();
    if (nodes.size() < 3) return;
    Transform* last = nodes.back().get();
    nodes.pop_back();
    if (last) DestroyImmediate(last->gameObject());
}

}  // namespace nl
