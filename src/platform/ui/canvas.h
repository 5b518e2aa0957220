// The root of an interface: how it is placed (over the screen, in front of a camera, or in the world),
// its drawing order among canvases, and how it scales from the 1280×720 layout it was made for to the
// actual screen. Every widget lives on an object with a RectTransform under a canvas.
#pragma once

#include "platform/core/math.h"
#include "platform/render/camera.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
NL_ENUM(CanvasRenderMode, ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace)

// ConstantPixelSize: one layout unit is `scaleFactor` pixels. ScaleWithScreenSize: the layout keeps
// its proportions on any screen, blending between fitting the width and the height.
enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
NL_ENUM(CanvasScaleMode, ConstantPixelSize, ScaleWithScreenSize)

class Canvas : public Behaviour {
    NL_COMPONENT(Canvas, Behaviour)

public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;          // higher draws later, on top, and is hit first by the pointer
    Ref<Camera> worldCamera;       // ScreenSpaceCamera: the camera it is drawn by
    float planeDistance = 100;     ///< m in front of worldCamera (ScreenSpaceCamera)
    CanvasScaleMode uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{1280, 720};  ///< layout units the interface was laid out in
    float matchWidthOrHeight = 0.5f;         // 0: fit the width, 1: fit the height
    float scaleFactor = 1;                   // ConstantPixelSize: pixels per layout unit

    static void Reflect(TypeBuilder<Canvas>& t) {
        t.Field("renderMode", &Canvas::renderMode)
            .Field("sortingOrder", &Canvas::sortingOrder)
            .Field("worldCamera", &Canvas::worldCamera)
            .Field("planeDistance", &Canvas::planeDistance)
            .Field("uiScaleMode", &Canvas::uiScaleMode)
            .Field("referenceResolution", &Canvas::referenceResolution)
            .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
            .Field("scaleFactor", &Canvas::scaleFactor)
            .AllowMultiple(false);
    }

    // The pixels the canvas covers; the renderer reports the screen each frame (1280×720 until then).
    void SetScreenSize(int width, int height);
    Vector2 screenSize() const { return screenSize_; }

    // Pixels per layout unit on the current screen (never zero).
    float effectiveScaleFactor() const;
    // The canvas's own area in layout units: the screen divided by the scale, for screen-space canvases.
    Vector2 size() const { return screenSize_ / effectiveScaleFactor(); }
    // A screen pixel (from the bottom-left) in layout units of this canvas.
    Vector2 ScreenToCanvasPoint(Vector2 screen) const { return screen / effectiveScaleFactor(); }

    // The outermost canvas above and including this one: nested canvases take their root's placement.
    Canvas* rootCanvas() const;
    bool isRootCanvas() const { return rootCanvas() == this; }

private:
    Vector2 screenSize_{1280, 720};
};

}  // namespace nl
