// The layout rectangle of an interface element, beside the object's Transform. Anchors are fractions
// of the parent's rectangle; the element's pivot sits `anchoredPosition` away from the anchor point
// and its size is the anchors' span plus `sizeDelta`. A root canvas's rectangle is the canvas itself.
// Layout ignores the Transform's rotation and scale (a rotating needle keeps its rectangle).
#pragma once

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/scene/component_macros.h"

namespace nl {

class Canvas;

class RectTransform : public Component {
    NL_COMPONENT(RectTransform, Component)

public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};  ///< layout units from the anchor point to the pivot
    Vector2 sizeDelta{100, 100};     ///< layout units added to the anchors' span
    Vector2 pivot{0.5f, 0.5f};

    static void Reflect(TypeBuilder<RectTransform>& t) {
        t.Field("anchorMin", &RectTransform::anchorMin)
            .Field("anchorMax", &RectTransform::anchorMax)
            .Field("anchoredPosition", &RectTransform::anchoredPosition)
            .Field("sizeDelta", &RectTransform::sizeDelta)
            .Field("pivot", &RectTransform::pivot)
            .AllowMultiple(false);
    }

    // The element's rectangle in its own space: the pivot is the origin.
    Rect rect() const;
    // The same rectangle in layout units of the root canvas, from its bottom-left corner (hit tests).
    Rect canvasRect() const;

    // The rectangle transform of the parent object, if it has one.
    RectTransform* parentRect() const;
    // Stretches the element over its parent's whole area (anchors 0..1, no offsets).
    void Stretch();

private:
    Vector2 Size() const;
    const Canvas* ScreenCanvasRoot() const;  // the canvas on this object, when it is laid out by the screen
};

}  // namespace nl
