/*
 * Looks up the tagged racer in Update while no target is set, then places the camera from it in
 * LateUpdate. With both follow flags off the camera keeps the transform it has.
 */
#include "camera/minimap_follow_target.h"

#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace nl {

NL_REGISTER_COMPONENT(MinimapFollowTarget, 0)

void MinimapFollowTarget::Reflect(TypeBuilder<MinimapFollowTarget>& t) {
    t.Field("target", &MinimapFollowTarget::target)
        .Field("height", &MinimapFollowTarget::height)
        .Field("followPosition", &MinimapFollowTarget::followPosition)
        .Field("followRotation", &MinimapFollowTarget::followRotation);
}

void MinimapFollowTarget::Update() {
    // The tag search repeats each frame until it succeeds, so a racer spawned later is still
    // found.
    if (!target)
        if (GameObject* player = GameObject::FindWithTag("Player")) target = player->transform();
}

void MinimapFollowTarget::LateUpdate() {
    if (!target) return;
    Transform* self = transform();
    if (followRotation) {
        // The camera looks down: its own pitch and roll stay, only the heading follows the racer.
        const Vector3 own = self->eulerAngles();
        self->SetEulerAngles(Vector3(own.x, target->eulerAngles().y, own.z));
    }
    if (followPosition) {
        const Vector3 racer = target->position();
        // The racer's y is dropped: at height 100, a racer at (5, 12, 8) gives (5, 100, 8).
        self->SetPosition(Vector3(racer.x, height, racer.z));
    }
}

}  // namespace nl
