// The main menu's showroom camera: drag with one finger (or hold the secondary mouse button and move
// the mouse) to orbit the displayed vehicle, scroll to zoom. The view eases towards the goals the
// gestures set, so it keeps gliding for a moment after the finger lifts.
#pragma once

#include "platform/input/input_backend.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/object.h"

namespace nl {

class Transform;

class MenuCamera : public Behaviour {
    NL_COMPONENT(MenuCamera, Behaviour)

  public:
    // Orbit goals per pixel (touch) or per unit of mouse axis, before the speeds.
    static constexpr float kOrbitScale = 0.02f;

    Ref<Transform> target;         // what the camera orbits (set in the scene)
    float zoomMultiplier = 8;      ///< m of distance per unit of scroll-wheel axis
    float xSpeed = 120;            ///< degrees of yaw goal per unit of pointer movement, times kOrbitScale
    float ySpeed = 120;            ///< degrees of pitch goal per unit of pointer movement, times kOrbitScale
    float yMinLimit = -20;         ///< degrees of pitch
    float yMaxLimit = 80;          ///< degrees of pitch
    float distanceMin = 0.5f;      ///< m
    float distanceMax = 15;        ///< m
    float newDistance = 0;         ///< m, the zoom goal
    bool orbit = false;            // an orbit gesture is in progress this frame
    bool allowTouchOrbit = false;  // touch (true) or mouse (false); touch from the scene's start
    Touch touch;                   // the last touch read (not saved: it is this frame's input)
    bool canOrbit = false;         // the pointer is over the orbit area
    float distance = 5;            ///< m, current distance to the target
    float x = 0;                   ///< degrees, current yaw
    float y = 0;                   ///< degrees, current pitch
    float velX = 0;                ///< degrees, the yaw goal
    float velY = 0;                ///< degrees, the pitch goal

    static void Reflect(TypeBuilder<MenuCamera>& t);

    void Start() override;
    void Update() override;
    void LateUpdate() override;

    // The yaw and pitch goals; the camera eases to them. For the menu scene's controls.
    void SetValues(float xVal, float yVal);
    // The menu's orbit area reports the pointer entering (true) and leaving (false).
    void MouseOverRectTransform(bool isOver);
    // Brings an angle that went once round either way back, then limits it to [min, max].
    static float ClampAngle(float angle, float min, float max);
};

}  // namespace nl
