// A texture shown as it is, without a sprite: a picture made in code, or what a camera draws into a
// render texture (the minimap in a HUD corner). uvRect picks the part of the texture to show.
#pragma once

#include "platform/render/camera.h"
#include "platform/render/texture2d.h"
#include "platform/scene/asset_ref.h"
#include "platform/ui/graphic.h"

namespace nl {

class RawImage : public Graphic {
    NL_COMPONENT(RawImage, Graphic)

public:
    AssetRef<Texture2D> texture;
    AssetRef<RenderTexture> renderTexture;  // shown instead of `texture` when set
    Rect uvRect{0, 0, 1, 1};                // fractions of the texture, from its bottom-left

    static void Reflect(TypeBuilder<RawImage>& t) {
        t.Field("texture", &RawImage::texture)
            .Field("renderTexture", &RawImage::renderTexture)
            .Field("uvRect", &RawImage::uvRect)
            .AllowMultiple(false);
    }

    void SetTexture(Texture2D* t, std::string path = {}) { texture.Set(t, std::move(path)); }
    void SetRenderTexture(RenderTexture* t, std::string path = {}) { renderTexture.Set(t, std::move(path)); }
};

}  // namespace nl
