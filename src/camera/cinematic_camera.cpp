#include "camera/cinematic_camera.h"

#include <limits>

#include "platform/core/mathf.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace nl {

NL_REGISTER_COMPONENT(CinematicCamera, 0)

void CinematicCamera::Reflect(TypeBuilder<CinematicCamera>& t) {
    t.Field("target", &CinematicCamera::target)
        .Field("CameraPositionsParent", &CinematicCamera::CameraPositionsParent)
        .Field("cameraPositions", &CinematicCamera::cameraPositions)
        .Field("closestPosition", &CinematicCamera::closestPosition);
}

namespace {

// Depth first in hierarchy order, the parent itself left out; an inactive branch holds no viewpoints.
void CollectActiveDescendants(Transform* parent, std::vector<Ref<Transform>>& out) {
    for (Transform* child : parent->children()) {
        if (!child->gameObject()->activeInHierarchy()) continue;
        out.emplace_back(child);
        CollectActiveDescendants(child, out);
    }
}

}  // namespace

void CinematicCamera::Start() {
    if (CameraPositionsParent) CollectActiveDescendants(CameraPositionsParent.get(), cameraPositions);
}

void CinematicCamera::Update() {
    // The racers are spawned after the scene starts; keep looking until the player's exists.
    if (!target)
        if (GameObject* player = GameObject::FindWithTag("Player")) target = player->transform();
}

float CinematicCamera::FieldOfViewGoal(float distance) {
    // At the viewpoint itself (distance 0) the racer is as close as it gets: the narrowest view.
    const float factor = distance > 0 ? Mathf::Clamp01(kZoomDistance / distance) : 1.0f;
    return Mathf::Lerp(kFarFieldOfView, kNearFieldOfView, factor);
}

void CinematicCamera::LateUpdate() {
    if (!target) return;
    const Vector3 racer = target->position();

    // Strictly nearer wins, so of two viewpoints at the same distance the earlier one stays.
    Transform* best = nullptr;
    float bestSqr = std::numeric_limits<float>::infinity();
    for (const Ref<Transform>& viewpoint : cameraPositions) {
        if (!viewpoint) continue;  // a viewpoint destroyed since the start
        const float sqr = (viewpoint->position() - racer).sqrMagnitude();
        if (sqr < bestSqr) {
            bestSqr = sqr;
            best = viewpoint.get();
        }
    }
    if (!best) return;
    closestPosition = best;

    Transform* self = transform();
    self->SetPosition(best->position());
    self->LookAt(racer);

    // Unscaled time: the zoom keeps easing while the replay is slowed down or paused.
    if (auto* camera = GetComponent<Camera>()) {
        const float goal = FieldOfViewGoal(Vector3::Distance(racer, self->position()));
        camera->fieldOfView = Mathf::Lerp(camera->fieldOfView, goal, Time::unscaledDeltaTime());
    }
}

}  // namespace nl
