// Authoring aid on a track's path container: keeps the nodes named 000, 001, ... in hierarchy order (so
// sorting by name gives the route order) and offers the two tools for laying out a path.
#pragma once

#include <vector>

#include "platform/core/color.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace nl {

class PathCreator : public Behaviour {
    NL_COMPONENT(PathCreator, Behaviour)

  public:
    // The container first, then every active object under it at any depth, in hierarchy order.
    std::vector<Ref<Transform>> nodes;
    Color pathColor = Color(1, 1, 1, 0.2f);
    Color nodeColor = Color::yellow;
    bool layoutMode = false;  // kept for scenes that set it; nothing reads it

    static void Reflect(TypeBuilder<PathCreator>& t) {
        t.Field("nodes", &PathCreator::nodes)
            .Field("pathColor", &PathCreator::pathColor)
            .Field("nodeColor", &PathCreator::nodeColor)
            .Field("layoutMode", &PathCreator::layoutMode);
    }

    void Update() override;

    // Drops every node below the container straight onto the ground or water under it (500 m ray along
    // the container's down axis), at the height of the hit object's origin.
    void AlignToGround();
    // Removes the last node at once, as long as the container keeps at least two entries below it.
    void DeleteLastNode();

  private:
    void CollectNodes();
    void AppendActive(Transform* t);
};

}  // namespace nl
