#include "camera/menu_camera.h"

#include "platform/core/mathf.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/scene/transform.h"

namespace nl {

NL_REGISTER_COMPONENT(MenuCamera, 0)

void MenuCamera::Reflect(TypeBuilder<MenuCamera>& t) {
    t.Field("target", &MenuCamera::target)
        .Field("zoomMultiplier", &MenuCamera::zoomMultiplier)
        .Field("xSpeed", &MenuCamera::xSpeed)
        .Field("ySpeed", &MenuCamera::ySpeed)
        .Field("yMinLimit", &MenuCamera::yMinLimit)
        .Field("yMaxLimit", &MenuCamera::yMaxLimit)
        .Field("distanceMin", &MenuCamera::distanceMin)
        .Field("distanceMax", &MenuCamera::distanceMax)
        .Field("newDistance", &MenuCamera::newDistance)
        .Field("orbit", &MenuCamera::orbit)
        .Field("allowTouchOrbit", &MenuCamera::allowTouchOrbit)
        .Field("canOrbit", &MenuCamera::canOrbit)
        .Field("distance", &MenuCamera::distance)
        .Field("x", &MenuCamera::x)
        .Field("y", &MenuCamera::y)
        .Field("velX", &MenuCamera::velX)
        .Field("velY", &MenuCamera::velY)
        .Method("MouseOverRectTransform", &MenuCamera::MouseOverRectTransform);
}

void MenuCamera::Start() {
    canOrbit = true;
    newDistance = distance;
    // A three-quarter view from a little above, which the camera swings into as the menu opens.
    velX = -4;
    velY = 18;
    allowTouchOrbit = true;
}

void MenuCamera::Update() {
    // Two fingers are not a drag (they would be a pinch), so only a single touch orbits.
    orbit = allowTouchOrbit ? Input::touchCount() == 1 : Input::GetButton("Fire2");
}

void MenuCamera::LateUpdate() {
    if (!target) return;
    const float dt = Time::deltaTime();

    if (canOrbit && orbit) {
        if (allowTouchOrbit) {
            if (Input::touchCount() > 0) {
                touch = Input::GetTouch(0);
                if (touch.phase == TouchPhase::Moved) {
                    velX += touch.deltaPosition.x * xSpeed * kOrbitScale;
                    velY -= touch.deltaPosition.y * ySpeed * kOrbitScale;
                }
            }
        } else {
            velX += Input::GetAxis("Mouse X") * xSpeed * kOrbitScale;
            velY -= Input::GetAxis("Mouse Y") * ySpeed * kOrbitScale;
        }
    }

    y = Mathf::Lerp(y, velY, dt);
    x = Mathf::Lerp(x, velX, dt);
    // Only the pitch is limited; the vehicle may be circled all the way round.
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    velY = ClampAngle(velY, yMinLimit, yMaxLimit);
    const Quaternion rotation = Quaternion::Euler(y, x, 0);

    // Clamped before this frame's scroll: a fast scroll may overshoot for a frame and is pulled back.
    newDistance = Mathf::Clamp(newDistance, distanceMin, distanceMax);
    newDistance -= Input::GetAxis("Mouse ScrollWheel") * zoomMultiplier;
    distance = Mathf::Lerp(distance, newDistance, dt);

    Transform* self = transform();
    self->SetRotation(rotation);
    self->SetPosition(target->position() + rotation * Vector3(0, 0, -distance));
}

void MenuCamera::SetValues(float xVal, float yVal) {
    velX = xVal;
    velY = yVal;
}

void MenuCamera::MouseOverRectTransform(bool isOver) {
    canOrbit = isOver;
}

float MenuCamera::ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return Mathf::Clamp(angle, min, max);
}

}  // namespace nl
