// The replay camera: it sits on whichever trackside viewpoint is nearest the player's racer, looks at
// the racer and narrows its view the closer the racer is, so distant cars still read on screen.
#pragma once

#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class Transform;

class CinematicCamera : public Behaviour {
    NL_COMPONENT(CinematicCamera, Behaviour)

  public:
    static constexpr float kNearFieldOfView = 30;  ///< degrees, up to kZoomDistance from the racer
    static constexpr float kFarFieldOfView = 60;   ///< degrees, approached far away
    static constexpr float kZoomDistance = 30;     ///< m

    Ref<Transform> target;                        // the racer looked at; the "Player" is taken when unset
    Ref<Transform> CameraPositionsParent;         // its descendants are the viewpoints
    std::vector<Ref<Transform>> cameraPositions;  // read once, when the scene starts
    Ref<Transform> closestPosition;               // the viewpoint chosen last

    static void Reflect(TypeBuilder<CinematicCamera>& t);

    void Start() override;
    void Update() override;
    void LateUpdate() override;

    // The field of view the camera eases towards with the racer `distance` metres away.
    static float FieldOfViewGoal(float distance);
};

}  // namespace nl
