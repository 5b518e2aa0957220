// A picture or a plain coloured panel. A filled image shows only `fillAmount` of itself, which is how
// the nitro bar, the replay progress bar and the loading bar show a fraction.
#pragma once

#include "platform/scene/asset_ref.h"
#include "platform/ui/graphic.h"
#include "platform/ui/sprite.h"

namespace nl {

enum class ImageType { Simple, Sliced, Tiled, Filled };
NL_ENUM(ImageType, Simple, Sliced, Tiled, Filled)

enum class ImageFillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
NL_ENUM(ImageFillMethod, Horizontal, Vertical, Radial90, Radial180, Radial360)

class Image : public Graphic {
    NL_COMPONENT(Image, Graphic)

public:
    AssetRef<Sprite> sprite;  // none: a plain rectangle of `color`
    ImageType type = ImageType::Simple;
    ImageFillMethod fillMethod = ImageFillMethod::Radial360;
    int fillOrigin = 0;         // which edge or corner the fill starts from (0: left, bottom or bottom-left)
    bool fillClockwise = true;  // radial fills
    bool preserveAspect = false;

    static void Reflect(TypeBuilder<Image>& t) {
        t.Field("sprite", &Image::sprite)
            .Field("type", &Image::type)
            .Field("fillMethod", &Image::fillMethod)
            .Field("fillOrigin", &Image::fillOrigin)
            .Field("fillClockwise", &Image::fillClockwise)
            .Field("fillAmount", &Image::fillAmount_)
            .Field("preserveAspect", &Image::preserveAspect)
            .Method("SetFillAmount", &Image::SetFillAmount)
            .AllowMultiple(false);
    }

    // Always in [0, 1], whatever was stored (a file may hold any number).
    float fillAmount() const;
    // Clamped to [0, 1]; a value that is not a number leaves the fill as it was.
    void SetFillAmount(float value);

    void SetSprite(Sprite* s, std::string path = {}) { sprite.Set(s, std::move(path)); }

private:
    float fillAmount_ = 1;
};

}  // namespace nl
