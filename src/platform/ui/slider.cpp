/*
 * Keeps a slider's value within its range and mirrors it in the fill and handle anchors. Set
 * constrains and stores the value, moves the visuals, then notifies, so listeners see the slider
 * already updated.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

namespace nl {

NL_REGISTER_COMPONENT(Slider, 0)

float Slider::Constrain(float v) const {
    // The limits may be given in either order.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (std::isnan(v)) v = lo;
    v = Mathf::Clamp(v, lo, hi);
    if (wholeNumbers) {
        // Rounding can leave the range: in 0.4..2.4, 0.4 rounds to 0 and is raised to 1. In
        // 0.2..0.8, 0.3 becomes 0, then 1, then 0 again, so 0.3 stays.
        float r = Mathf::Round(v);
        if (r < lo) r = std::ceil(lo);
        if (r > hi) r = std::floor(hi);
        if (r >= lo && r <= hi) v = r;  // a range without a whole number keeps the clamped value
    }
    return v;
}

void Slider::Set(float v, bool notify) {
    if (std::isnan(v)) return;
    float before = value();
    value_ = Constrain(v);
    UpdateVisuals();
    if (notify && value_ != before) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
    if (minValue == maxValue) return 0;
    return Mathf::InverseLerp(minValue, maxValue, value());
}

void Slider::SetNormalizedValue(float t) {
    if (std::isnan(t)) return;
    SetValue(Mathf::Lerp(minValue, maxValue, t));
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    auto along = [&](Vector2& v, float x) { (vertical ? v.y : v.x) = x; };
    if (RectTransform* fill = fillRect.get()) {
        fill->anchorMin = Vector2(0, 0);
        fill->anchorMax = Vector2(1, 1);
        // Only one edge moves: at t = 0.25 a reversed fill spans 0.75 to 1.
        along(reversed ? fill->anchorMin : fill->anchorMax, reversed ? 1 - t : t);
    }
    if (RectTransform* handle = handleRect.get()) {
        handle->anchorMin = Vector2(0, 0);
        handle->anchorMax = Vector2(1, 1);
        float at = reversed ? 1 - t : t;
        // Both anchors meet at one fraction, so the handle's length along the track comes from
        // sizeDelta alone.
        along(handle->anchorMin, at);
        along(handle->anchorMax, at);
    }
}

}  // namespace nl
