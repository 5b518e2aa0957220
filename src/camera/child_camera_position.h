// Marks a camera mount on a vehicle (bumper, bonnet, cockpit): the object's pose is where the player camera
// sits when the player switches to this view, and `mode` says whether the player may look around there.
#pragma once

#include "camera/player_camera.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

class ChildCameraPosition : public Behaviour {
    NL_COMPONENT(ChildCameraPosition, Behaviour)

  public:
    PlayerCamera::CameraMode mode = PlayerCamera::CameraMode::Fixed;

    static void Reflect(TypeBuilder<ChildCameraPosition>& t) { t.Field("mode", &ChildCameraPosition::mode); }
};

}  // namespace nl
