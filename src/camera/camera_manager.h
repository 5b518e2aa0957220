// The race scene's camera switchboard: exactly one of the starting-grid, player and cinematic cameras is on
// at a time, the scene's single audio listener rides on whichever is on, and the minimap camera shows only
// while racing.
#pragma once

#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class AudioListener;
class Camera;
class Transform;

class CameraManager : public Behaviour {
    NL_COMPONENT(CameraManager, Behaviour)

  public:
    // The camera manager of the running scene, or none.
    static CameraManager* instance;

    std::vector<Ref<Camera>> cameraList;  // the switchable cameras, filled at creation
    Ref<AudioListener> audioListener;     // the one listener of the scene, made at creation
    Ref<Camera> startingGridCamera;       // optional
    Ref<Camera> playerCamera;             // carries a PlayerCamera
    Ref<Camera> cinematicCamera;
    Ref<Camera> minimapCamera;  // optional; never in cameraList

    static void Reflect(TypeBuilder<CameraManager>& t);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void ActivatePlayerCamera();
    void ActivateStartingGridCamera();
    void ActivateCinematicCamera();
    // The replay panel's camera button: from the cinematic view back to the player camera, otherwise the
    // player camera's next view.
    void SwicthBetweenReplayCameras();
    // The listener becomes a child of `t`, exactly at its origin and facing its way.
    void SetAudioListerParent(Transform* t);
    void AddCamerasToCameraList();
    void CreateAudioListener();

  private:
    void ActivateCamera(Camera* camera);
};

}  // namespace nl
