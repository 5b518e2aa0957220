/*
 * Advances a yaw angle by unscaled time and places the camera on a circle around the target, which
 * Update looks up by tag while none is set.
 */
#include "camera/orbit_around_camera.h"

#include "platform/core/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace nl {

NL_REGISTER_COMPONENT(OrbitAroundCamera, 0)

void OrbitAroundCamera::Reflect(TypeBuilder<OrbitAroundCamera>& t) {
    t.Field("target", &OrbitAroundCamera::target)
        .Field("distance", &OrbitAroundCamera::distance)
        .Field("height", &OrbitAroundCamera::height)
        .Field("rotateSpeed", &OrbitAroundCamera::rotateSpeed)
        .Field("x", &OrbitAroundCamera::x);
}

void OrbitAroundCamera::Update() {
    if (!target)
        if (GameObject* player = GameObject::FindWithTag("Player")) target = player->transform();
}

void OrbitAroundCamera::LateUpdate() {
    if (!target) return;
    x += Time::unscaledDeltaTime() * rotateSpeed;
    const Quaternion rotation = Quaternion::Euler(0, x, 0);
    const Vector3 centre = target->position();
    Transform* self = transform();
    self->SetRotation(rotation);
    // At x = 180 the offset (0, 1, -7) turns into (0, 1, 7), the opposite side at the same height.
    self->SetPosition(centre + rotation * Vector3(0, height, -distance));
    // Replaces the level rotation set above, since the camera sits higher than the centre.
    self->LookAt(centre);
}

}  // namespace nl
