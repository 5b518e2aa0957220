// The race camera that follows the player's racer: a smoothed chase view behind it, or a view from one of
// the camera mounts the vehicle carries (fixed, or first person with look-around). The switch-camera input
// cycles chase -> mount 0 -> ... -> last mount -> chase.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class GameObject;
class Rigidbody;
class Transform;

class PlayerCamera : public Behaviour {
    NL_COMPONENT(PlayerCamera, Behaviour)

  public:
    enum class CameraMode : int32_t { Chase = 0, Fixed = 1, FirstPerson = 2 };

    CameraMode cameraMode = CameraMode::Chase;
    Ref<Rigidbody> rigid;  // the followed racer's body, the source of its velocity
    Ref<Transform> target;
    float distance = 5;                ///< m behind the target when standing still
    float height = 1.5f;               ///< m above the target's origin
    float lookAtHeight = 0.5f;         ///< m above the target's origin that the camera looks at
    float heightDamping = 5;           ///< 1/s
    float rotationDamping = 2.5f;      ///< 1/s
    float distanceZoomSpeed = 5;       ///< 1/s
    float distanceMultiplier = 0.05f;  ///< m of extra distance per m/s of speed
    bool distanceBasedOnVelocity = true;
    float currentDistance = 0;        ///< m; starts at 0 so the camera pulls back from the car
    float wantedRotationAngle = 0;    ///< degrees
    float wantedHeight = 0;           ///< m
    float currentRotationAngle = 45;  ///< degrees
    float currentHeight = 0;          ///< m
    Quaternion currentRotation;
    Vector3 lookAtVector;
    Vector3 wantedPosition;
    Vector3 velocityDir;  ///< m/s, the target's velocity in its own frame
    bool lookLeft = false;
    bool lookRight = false;
    bool lookBack = false;
    float xSpeed = 100;     ///< degrees/s per unit of look axis
    float ySpeed = 100;     ///< degrees/s per unit of look axis
    float yMinLimit = -20;  ///< degrees of pitch
    float yMaxLimit = 30;   ///< degrees of pitch
    float xMinLimit = -60;  ///< degrees of yaw
    float xMaxLimit = 60;   ///< degrees of yaw
    float x = 0;            ///< degrees, first-person look yaw
    float y = 0;            ///< degrees, first-person look pitch
    bool canOrbit = false;
    bool allowOrbit = true;
    bool autoSnapRotation = true;  // ease back to straight ahead after a second without look input
    float orbitX = 0;
    float orbitY = 0;
    float autoSnapTimer = 0;                       ///< s without look input
    std::vector<Ref<Transform>> fixedCamPosition;  // the vehicle's camera mounts, in hierarchy order
    int index = -1;                                // current mount; -1 is the chase view
    Ref<GameObject> Player;
    Ref<Rigidbody> PlayerRigid;

    static void Reflect(TypeBuilder<PlayerCamera>& t);

    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    // Next mount, or back to the chase view after the last one.
    void SwitchCameras();
    void CycleCameraPositions();
    void GetCameraInput();
    // What the input devices reported this step, already read: the switch button went down, the three
    // look buttons are held, and the two look axes.
    void ApplyCameraInput(bool switchPressed, bool lookLeftHeld, bool lookRightHeld, bool lookBackHeld,
                          float orbitXAxis, float orbitYAxis);
    void GetFixedCameraPositions();
    void ChaseCamera();
    void FixedCamera();
    void FirstPersonCamera();
    static float ClampAngle(float angle, float min, float max);

  private:
    Transform* CurrentMount() const;  // the mount at `index`, or none
};

NL_ENUM(PlayerCamera::CameraMode, Chase, Fixed, FirstPerson)

}  // namespace nl
