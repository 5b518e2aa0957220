/*
 * Bounds the fill on reading as well as writing, since Reflect exposes fillAmount_ directly, past
 * SetFillAmount.
 */
#include "platform/ui/image.h"

#include <cmath>

namespace nl {

NL_REGISTER_COMPONENT(Image, 0)

float Image::fillAmount() const { return std::isnan(fillAmount_) ? 0.0f : Mathf::Clamp01(fillAmount_); }

void Image::SetFillAmount(float value) {
    if (std::isnan(value)) return;
    fillAmount_ = Mathf::Clamp01(value);
}

}  // namespace nl
