/*
 * Computes layout rectangles on demand from anchors, pivot and offsets. Size and canvasRect both
 * recurse through parentRect until they reach a screen root canvas or an object whose parent has
 * no RectTransform; nothing is cached, so a changed ancestor shows in the next call.
 */
#include "platform/ui/rect_transform.h"

#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"

namespace nl {

NL_REGISTER_COMPONENT(RectTransform, 0)

RectTransform* RectTransform::parentRect() const {
    Transform* parent = transform()->parent();
    return parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
}

const Canvas* RectTransform::ScreenCanvasRoot() const {
    const Canvas* c = gameObject()->GetComponent<Canvas>();
    if (!c || c->renderMode == CanvasRenderMode::WorldSpace || !c->isRootCanvas()) return nullptr;
    return c;
}

Vector2 RectTransform::Size() const {
    if (const Canvas* c = ScreenCanvasRoot()) return c->size();
    RectTransform* parent = parentRect();
    Vector2 parentSize = parent ? parent->Size() : Vector2(0, 0);
    // Anchors 0.25 and 0.75 in a parent 400 wide with sizeDelta 20 give 0.5 * 400 + 20 = 220.
    // Without a parent rectangle the size is sizeDelta alone.
    return Vector2((anchorMax.x - anchorMin.x) * parentSize.x + sizeDelta.x,
                   (anchorMax.y - anchorMin.y) * parentSize.y + sizeDelta.y);
}

Rect RectTransform::rect() const {
    Vector2 size = Size();
    return Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
}

Rect RectTransform::canvasRect() const {
    Vector2 size = Size();
    if (ScreenCanvasRoot()) return Rect(0, 0, size.x, size.y);
    RectTransform* parent = parentRect();
    if (!parent) {
        // A root that is not a screen canvas (a world-space canvas): its pivot is its origin.
        return Rect(anchoredPosition.x - pivot.x * size.x, anchoredPosition.y - pivot.y * size.y, size.x, size.y);
    }
    Rect p = parent->canvasRect();
    // The pivot also picks the anchor point between the two anchors. In the same example, pivot
    // 0.5 puts it at 0.5 * 400 = 200, so the left edge is 200 - 110 = 90.
    Vector2 anchor(Mathf::LerpUnclamped(anchorMin.x, anchorMax.x, pivot.x),
                   Mathf::LerpUnclamped(anchorMin.y, anchorMax.y, pivot.y));
    Vector2 pivotAt(p.x + anchor.x * p.width + anchoredPosition.x, p.y + anchor.y * p.height + anchoredPosition.y);
    return Rect(pivotAt.x - pivot.x * size.x, pivotAt.y - pivot.y * size.y, size.x, size.y);
}

// The pivot can stay as it is: with no offsets, its share cancels out in canvasRect.
void RectTransform::Stretch() {
    anchorMin = Vector2(0, 0);
    anchorMax = Vector2(1, 1);
    anchoredPosition = Vector2(0, 0);
    sizeDelta = Vector2(0, 0);
}

}  // namespace nl
