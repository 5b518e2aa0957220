/*
 * Turns the reported screen size into a layout scale, and finds a canvas's root by walking the
 * whole parent chain. SetScreenSize keeps both sides at least 1, so the logarithms in
 * effectiveScaleFactor stay finite.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/game_object.h"

namespace nl {

NL_REGISTER_COMPONENT(Canvas, 0)

void Canvas::SetScreenSize(int width, int height) {
    screenSize_ = Vector2(static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1)));
}

float Canvas::effectiveScaleFactor() const {
    float s = scaleFactor;
    if (uiScaleMode == CanvasScaleMode::ScaleWithScreenSize && referenceResolution.x > 0 && referenceResolution.y > 0) {
        // Blending in log space, so a screen twice as wide and half as high scales by exactly 1 at 0.5.
        float match = Mathf::Clamp01(matchWidthOrHeight);
        float logW = std::log2(screenSize_.x / referenceResolution.x);
        float logH = std::log2(screenSize_.y / referenceResolution.y);
        // At 1920×1080 against 1280×720 both logs are log2(1.5), so s is 1.5 for any match.
        s = std::exp2(Mathf::LerpUnclamped(logW, logH, match));
    }
    // size() and ScreenToCanvasPoint divide by this.
    return (s > 1e-6f && std::isfinite(s)) ? s : 1.0f;
}

Canvas* Canvas::rootCanvas() const {
    const Canvas* root = this;
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) root = c;
    return const_cast<Canvas*>(root);
}

}  // namespace nl
