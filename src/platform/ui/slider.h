// A value between minValue and maxValue (the master volume, a rev gauge). Setting the value clamps it
// into range, rounds it when wholeNumbers is set, and raises onValueChanged only when it moved.
#pragma once

#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

namespace nl {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
NL_ENUM(SliderDirection, LeftToRight, RightToLeft, BottomToTop, TopToBottom)

class Slider : public Selectable {
    NL_COMPONENT(Slider, Selectable)

public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect;    // stretched from the start to the value; optional
    Ref<RectTransform> handleRect;  // placed at the value; optional
    Event<float> onValueChanged;

    static void Reflect(TypeBuilder<Slider>& t) {
        t.Field("minValue", &Slider::minValue)
            .Field("maxValue", &Slider::maxValue)
            .Field("wholeNumbers", &Slider::wholeNumbers)
            .Field("value", &Slider::value_)
            .Field("direction", &Slider::direction)
            .Field("fillRect", &Slider::fillRect)
            .Field("handleRect", &Slider::handleRect)
            .Field("onValueChanged", &Slider::onValueChanged)
            .Method("SetValue", &Slider::SetValue)
            .Method("SetNormalizedValue", &Slider::SetNormalizedValue)
            .AllowMultiple(false);
    }

    // The value as the slider shows it: in range and rounded, also right after minValue, maxValue or
    // wholeNumbers changed.
    float value() const { return Constrain(value_); }
    // A value that is not a number is ignored.
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }

    // 0 at minValue, 1 at maxValue (0 when the range is empty).
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void OnEnable() override { UpdateVisuals(); }

private:
    float Constrain(float v) const;
    void Set(float v, bool notify);
    void UpdateVisuals();

    float value_ = 0;
};

}  // namespace nl
