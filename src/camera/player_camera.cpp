/*
 * Runs the race view in two stages: FixedUpdate finds the racer and its mounts and turns input
 * into flags and axis values, then LateUpdate places the camera according to cameraMode. The mode
 * follows from index: CycleCameraPositions derives one from the other, and the fixed and
 * first-person views fetch their mount through CurrentMount. The chase view also stores
 * velocityDir, which the input step reads back to decide whether to look behind.
 */
#include "camera/player_camera.h"

#include <cstddef>

#include "camera/child_camera_position.h"
#include "control/input_manager.h"
#include "platform/input/input.h"
#include "platform/core/mathf.h"
#include "platform/core/time.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace nl {

NL_REGISTER_COMPONENT(PlayerCamera, 0)

void PlayerCamera::Reflect(TypeBuilder<PlayerCamera>& t) {
    t.Field("cameraMode", &PlayerCamera::cameraMode)
        .Field("rigid", &PlayerCamera::rigid)
        .Field("target", &PlayerCamera::target)
        .Field("distance", &PlayerCamera::distance)
        .Field("height", &PlayerCamera::height)
        .Field("lookAtHeight", &PlayerCamera::lookAtHeight)
        .Field("heightDamping", &PlayerCamera::heightDamping)
        .Field("rotationDamping", &PlayerCamera::rotationDamping)
        .Field("distanceZoomSpeed", &PlayerCamera::distanceZoomSpeed)
        .Field("distanceMultiplier", &PlayerCamera::distanceMultiplier)
        .Field("distanceBasedOnVelocity", &PlayerCamera::distanceBasedOnVelocity)
        .Field("currentDistance", &PlayerCamera::currentDistance)
        .Field("wantedRotationAngle", &PlayerCamera::wantedRotationAngle)
        .Field("wantedHeight", &PlayerCamera::wantedHeight)
        .Field("currentRotationAngle", &PlayerCamera::currentRotationAngle)
        .Field("currentHeight", &PlayerCamera::currentHeight)
        .Field("currentRotation", &PlayerCamera::currentRotation)
        .Field("lookAtVector", &PlayerCamera::lookAtVector)
        .Field("wantedPosition", &PlayerCamera::wantedPosition)
        .Field("velocityDir", &PlayerCamera::velocityDir)
        .Field("lookLeft", &PlayerCamera::lookLeft)
        .Field("lookRight", &PlayerCamera::lookRight)
        .Field("lookBack", &PlayerCamera::lookBack)
        .Field("xSpeed", &PlayerCamera::xSpeed)
        .Field("ySpeed", &PlayerCamera::ySpeed)
        .Field("yMinLimit", &PlayerCamera::yMinLimit)
        .Field("yMaxLimit", &PlayerCamera::yMaxLimit)
        .Field("xMinLimit", &PlayerCamera::xMinLimit)
        .Field("xMaxLimit", &PlayerCamera::xMaxLimit)
        .Field("x", &PlayerCamera::x)
        .Field("y", &PlayerCamera::y)
        .Field("canOrbit", &PlayerCamera::canOrbit)
        .Field("allowOrbit", &PlayerCamera::allowOrbit)
        .Field("autoSnapRotation", &PlayerCamera::autoSnapRotation)
        .Field("orbitX", &PlayerCamera::orbitX)
        .Field("orbitY", &PlayerCamera::orbitY)
        .Field("autoSnapTimer", &PlayerCamera::autoSnapTimer)
        .Field("fixedCamPosition", &PlayerCamera::fixedCamPosition)
        .Field("index", &PlayerCamera::index)
        .Field("Player", &PlayerCamera::Player)
        .Field("PlayerRigid", &PlayerCamera::PlayerRigid)
        .Method("SwitchCameras", &PlayerCamera::SwitchCameras);
}

// Overrides an index saved in the scene, so the first switch goes to mount 0.
void PlayerCamera::Start() {
    index = -1;
    Player = GameObject::FindWithTag("Player");
    PlayerRigid = Player ? Player->GetComponent<Rigidbody>() : nullptr;
    // The other race cameras draw over this one when they are switched on with it.
    if (auto* camera = GetComponent<Camera>()) camera->depth = -1;
}

void PlayerCamera::FixedUpdate() {
    if (!target) {
        // The racer is spawned after the scene starts, so keep looking until there is one.
        GameObject* player = Player.get();
        if (!player) player = GameObject::FindWithTag("Player");
        if (player) {
            rigid = player->GetComponent<Rigidbody>();
            target = player->transform();
            // Needs target to be set first, because the search for mounts starts there.
            GetFixedCameraPositions();
        }
    }
    // Input is read even without a target. A switch press with no mounts moves index from -1 to 0,
    // finds that past the end and returns to the chase view.
    GetCameraInput();
}

void PlayerCamera::LateUpdate() {
    if (!target) return;
    switch (cameraMode) {
        case CameraMode::Chase:
            ChaseCamera();
            break;
        case CameraMode::Fixed:
            FixedCamera();
            break;
        case CameraMode::FirstPerson:
            FirstPersonCamera();
            break;
    }
}

// With two mounts, repeated calls take index from -1 to 0, then 1, then 2, which is past the end
// and becomes -1 again.
void PlayerCamera::SwitchCameras() {
    index += 1;
    CycleCameraPositions();
}

// Returns null for the chase index -1, for an index past the list and for an empty reference, so
// callers have to test the result.
Transform* PlayerCamera::CurrentMount() const {
    if (index < 0 || static_cast<size_t>(index) >= fixedCamPosition.size()) return nullptr;
    return fixedCamPosition[static_cast<size_t>(index)].get();
}

// Derives cameraMode from index but does not advance it; callers add 1 first. An index outside the
// list ends in chase mode at -1, so the next step lands on mount 0.
void PlayerCamera::CycleCameraPositions() {
    if (index >= 0 && static_cast<size_t>(index) < fixedCamPosition.size()) {
        // A mount marked Chase is still a place to sit on, so it counts as a fixed view.
        Transform* mount = CurrentMount();
        auto* marker = mount ? mount->GetComponent<ChildCameraPosition>() : nullptr;
        // A mount with no marker, or an empty reference, also gives Fixed.
        cameraMode =
            marker && marker->mode == CameraMode::FirstPerson ? CameraMode::FirstPerson : CameraMode::Fixed;
        return;
    }
    if (target) currentRotationAngle = target->eulerAngles().y;
    cameraMode = CameraMode::Chase;
    index = -1;
    // While a replay plays, the step after the last mount hands over to the cinematic camera; that check
    // (the replay manager's state is Playing -> CameraManager::instance->ActivateCinematicCamera()) goes here
    // once the game has a replay manager.
}

// Reads the bindings of the active device and hands plain values to ApplyCameraInput, so both
// devices follow the same rules. The switch is read as a press and the look buttons as held, since
// a held switch must not run through the mounts. A device matching neither branch changes nothing.
void PlayerCamera::GetCameraInput() {
    const InputManager* im = InputManager::instance;
    if (!im) return;  // nothing is read; the look flags keep their values
    if (im->inputDevice == InputManager::InputDevice::XboxController) {
        const auto& pad = im->xboxControllerInput;
        ApplyCameraInput(Input::GetButtonDown(pad.switchCamera), Input::GetButton(pad.cameraLookLEFT),
                         Input::GetButton(pad.cameraLookRIGHT), Input::GetButton(pad.cameraLookBACK),
                         Input::GetAxis(pad.orbitXaxis), Input::GetAxis(pad.orbitYaxis));
    } else if (im->inputDevice == InputManager::InputDevice::Keyboard) {
        const auto& keys = im->keyboardInput;
        ApplyCameraInput(Input::GetKeyDown(keys.switchCamera), Input::GetKey(keys.cameraLookLEFT),
                         Input::GetKey(keys.cameraLookRIGHT), Input::GetKey(keys.cameraLookBACK),
                         Input::GetAxis(keys.orbitXaxis), Input::GetAxis(keys.orbitYaxis));
    }
}

// Reversing is judged from the velocityDir that ChaseCamera stored: a local z of -2 m/s or lower
// looks back, while -1.5 does not. A held look-back button, or both side buttons, wins at any
// speed.
void PlayerCamera::ApplyCameraInput(bool switchPressed, bool lookLeftHeld, bool lookRightHeld,
                                    bool lookBackHeld, float orbitXAxis, float orbitYAxis) {
    if (switchPressed) {
        index += 1;
        CycleCameraPositions();
    }
    lookLeft = lookLeftHeld;
    lookRight = lookRightHeld;
    // Both side buttons together mean "behind me"; so does reversing at a walking pace or faster.
    if (lookLeftHeld && lookRightHeld)
        lookBack = true;
    else if (lookBackHeld)
        lookBack = true;
    else
        lookBack = velocityDir.z <= -2;
    orbitX = orbitXAxis;
    orbitY = orbitYAxis;
}

// The order found here is the order in which switching visits the mounts, so rearranging the
// vehicle's hierarchy changes the cycle.
void PlayerCamera::GetFixedCameraPositions() {
    if (!target) return;
    // Depth first in hierarchy order, the target itself first; inactive branches hold no mounts.
    std::vector<Transform*> stack{target.get()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (!t->gameObject()->activeInHierarchy()) continue;
        if (t->GetComponent<ChildCameraPosition>()) fixedCamPosition.emplace_back(t);
        const auto& children = t->children();
        // Children are pushed in reverse so that the first one is popped first. For a target with
        // children A (holding A1) and B, the visits go target, A, A1, B.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
}

// Eases yaw, height and distance separately and rebuilds the position from them each frame, so
// each has its own damping.
void PlayerCamera::ChaseCamera() {
    Transform* self = transform();
    Transform* followed = target.get();
    const float dt = Time::deltaTime();
    const float targetYaw = followed->eulerAngles().y;
    const Vector3 targetPosition = followed->position();

    wantedHeight = targetPosition.y + height;
    // Height and yaw start from the camera's real transform, so the easing carries on from
    // wherever another mode left it.
    currentHeight = self->position().y;
    currentRotationAngle = self->eulerAngles().y;

    // The condition protects the look goal set at the end of the previous frame; without it the
    // heading would replace that goal before the easing below could use it.
    if (!lookLeft && !lookRight && !lookBack) wantedRotationAngle = targetYaw;

    // LerpAngle takes the short way round: from 350 to 10 degrees it turns 20 forwards, not 340
    // back. With damping 2.5 at 60 frames per second, each frame covers about 4% of the gap.
    currentRotationAngle = Mathf::LerpAngle(currentRotationAngle, wantedRotationAngle, dt * rotationDamping);
    currentHeight = Mathf::Lerp(currentHeight, wantedHeight, heightDamping * dt);

    // A racer without a body counts as standing still.
    const Vector3 velocity = rigid ? rigid->velocity() : Vector3::zero;
    float goalDistance = distance;
    // At 40 m/s the default goal is 5 + 40 * 0.05 = 7 m.
    if (distanceBasedOnVelocity) goalDistance += velocity.magnitude() * distanceMultiplier;
    currentDistance = Mathf::Lerp(currentDistance, goalDistance, distanceZoomSpeed * dt);

    currentRotation = Quaternion::Euler(0, currentRotationAngle, 0);
    // In the racer's own frame z is negative when it rolls backwards, whatever its heading.
    velocityDir = followed->InverseTransformDirection(velocity);

    // The look requests aim the following frames; when several are held the later one wins.
    if (lookLeft) wantedRotationAngle = targetYaw - 90;
    if (lookRight) wantedRotationAngle = targetYaw + 90;
    if (lookBack) wantedRotationAngle = targetYaw + 180;

    // Only the height lags; x and z are the racer's own, so the horizontal gap is exactly
    // currentDistance.
    wantedPosition = Vector3(targetPosition.x, currentHeight, targetPosition.z);
    self->SetPosition(wantedPosition - currentRotation * Vector3::forward * currentDistance);
    // Aimed after the move, because the direction depends on the new position.
    self->LookAt(targetPosition + Vector3::up * lookAtHeight);
}

void PlayerCamera::FixedCamera() {
    // A mount that went away (or an index a scene set out of range) leaves the camera where it is.
    Transform* mount = CurrentMount();
    if (!mount) return;
    transform()->SetPositionAndRotation(mount->position(), mount->rotation());
}

void PlayerCamera::FirstPersonCamera() {
    const float dt = Time::deltaTime();
    if (allowOrbit) {
        // A full axis held for half a second adds 50 degrees at the default speed of 100.
        x += orbitX * xSpeed * dt;
        y -= orbitY * ySpeed * dt;
    }
    // Look input on either axis restarts the wait before the view recentres.
    if (orbitX != 0 || orbitY != 0) {
        autoSnapTimer = 0;
    } else {
        autoSnapTimer += dt;
        if (autoSnapTimer >= 1 && autoSnapRotation) {
            // Each frame removes a share of the remaining angle, so the return slows as it nears
            // straight ahead.
            x = Mathf::Lerp(x, 0, dt * 2.5f);
            y = Mathf::Lerp(y, 0, dt * 2.5f);
        }
    }
    // The limited angles are stored back, so pushing against a limit builds up no excess to unwind
    // later.
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    x = ClampAngle(x, xMinLimit, xMaxLimit);

    Transform* mount = CurrentMount();
    if (!mount) return;
    // Multiplying the look on the right applies it in the mount's own frame, so the view tilts
    // along with the vehicle.
    transform()->SetPositionAndRotation(mount->position(), mount->rotation() * Quaternion::Euler(y, x, 0));
}

// At most one turn is removed before limiting. With limits of -60 and 60, 400 becomes 40 and
// stays, while 800 becomes 440 and is limited to 60.
float PlayerCamera::ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return Mathf::Clamp(angle, min, max);
}

}  // namespace nl
