#include "camera/camera_manager.h"

#include <algorithm>

#include "camera/player_camera.h"
#include "platform/audio/audio_listener.h"
#include "platform/render/camera.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "race/race_manager.h"

namespace nl {

// Before the other singletons: the race manager and spawning switch cameras from their own set-up.
NL_REGISTER_COMPONENT(CameraManager, -100)

CameraManager* CameraManager::instance = nullptr;

void CameraManager::Reflect(TypeBuilder<CameraManager>& t) {
    t.Field("cameraList", &CameraManager::cameraList)
        .Field("audioListener", &CameraManager::audioListener)
        .Field("startingGridCamera", &CameraManager::startingGridCamera)
        .Field("playerCamera", &CameraManager::playerCamera)
        .Field("cinematicCamera", &CameraManager::cinematicCamera)
        .Field("minimapCamera", &CameraManager::minimapCamera)
        .Method("ActivatePlayerCamera", &CameraManager::ActivatePlayerCamera)
        .Method("ActivateStartingGridCamera", &CameraManager::ActivateStartingGridCamera)
        .Method("ActivateCinematicCamera", &CameraManager::ActivateCinematicCamera)
        .Method("SwicthBetweenReplayCameras", &CameraManager::SwicthBetweenReplayCameras);
}

void CameraManager::Awake() {
    instance = this;
    CreateAudioListener();
    AddCamerasToCameraList();
}

// Tests run many engines one after another: a destroyed manager must not be found by the next.
void CameraManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void CameraManager::CreateAudioListener() {
    GameObject* holder = GameObject::Create("AudioListener");
    auto* listener = holder->AddComponent<AudioListener>();
    audioListener = listener;
    // Cameras in scenes often come with a listener of their own; two would hear everything twice. They are
    // switched off at once and removed at the end of the frame.
    for (AudioListener* other : Engine::Current().FindObjectsOfType<AudioListener>()) {
        if (other == listener) continue;
        other->SetEnabled(false);
        Destroy(other);
    }
}

void CameraManager::AddCamerasToCameraList() {
    for (const Ref<Camera>* camera : {&startingGridCamera, &playerCamera, &cinematicCamera}) {
        if (!*camera) continue;
        if (std::find(cameraList.begin(), cameraList.end(), *camera) != cameraList.end()) continue;
        cameraList.push_back(*camera);
    }
}

void CameraManager::Update() {
    if (minimapCamera && RaceManager::instance)
        minimapCamera->SetEnabled(RaceManager::instance->_raceState == RaceManager::RaceState::Racing);
}

void CameraManager::ActivateCamera(Camera* camera) {
    // Asking for a camera the scene does not have keeps the current view rather than leaving none.
    for (const Ref<Camera>& entry : cameraList) {
        if (!entry) continue;
        if (entry.get() == camera) {
            entry->SetEnabled(true);
            SetAudioListerParent(entry->transform());
        } else if (camera) {
            entry->SetEnabled(false);
        }
    }
}

void CameraManager::ActivatePlayerCamera() {
    ActivateCamera(playerCamera.get());
}
void CameraManager::ActivateStartingGridCamera() {
    ActivateCamera(startingGridCamera.get());
}
void CameraManager::ActivateCinematicCamera() {
    ActivateCamera(cinematicCamera.get());
}

void CameraManager::SwicthBetweenReplayCameras() {
    if (cinematicCamera && cinematicCamera->enabled()) {
        ActivatePlayerCamera();
        return;
    }
    if (playerCamera && playerCamera->enabled()) {
        if (auto* chase = playerCamera->GetComponent<PlayerCamera>()) chase->SwitchCameras();
    }
}

void CameraManager::SetAudioListerParent(Transform* t) {
    if (!audioListener || !t) return;
    Transform* ears = audioListener->transform();
    ears->SetParent(t, false);
    ears->SetLocalPosition(Vector3::zero);
    ears->SetLocalRotation(Quaternion::identity);
}

}  // namespace nl
