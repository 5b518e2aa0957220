// A picture for the interface: an area of a texture with a pivot and a pixel density. A resource path
// names a PNG of the resources folder ("Tracks/Preview1"); loaded that way the sprite covers the whole
// texture with its pivot at the centre and 100 pixels per unit, and shares the texture with everything
// else that loads the same path. A "<name>.sprite.json" beside the PNG may set the 9-slice border, the
// pivot and the density: {"border": [left, bottom, right, top], "pivot": [0.5, 0.5], "pixelsPerUnit": 100}.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/render/texture2d.h"
#include "platform/scene/asset_ref.h"

namespace nl {

class Sprite final : public Object {
public:
    std::string name;
    AssetRef<Texture2D> texture;
    Rect rect;                       ///< pixels of the texture, from its bottom-left
    Vector2 pivot{0.5f, 0.5f};       // fraction of the rect
    float pixelsPerUnit = 100;
    Vector4 border;  ///< pixels kept unstretched by a sliced image: left, bottom, right, top

    // A sprite over `area` of `texture` (not owned). Refuses (nullptr and the reason) a missing texture,
    // an area outside it or of no size, or a density that is not positive.
    static std::unique_ptr<Sprite> Create(Texture2D* texture, const Rect& area, Vector2 pivot, float pixelsPerUnit,
                                          std::string& error);
    // The whole texture, pivot at the centre, 100 pixels per unit.
    static std::unique_ptr<Sprite> Create(Texture2D* texture, std::string& error);

    // Reads a sprite's settings file (see above) into this sprite; false and the reason for a broken file
    // or a border that does not fit inside the sprite.
    bool ApplySettings(std::string_view json, std::string& error);
};

template <>
struct AssetLoader<Sprite> {
    static constexpr std::string_view kExtension = ".png";
    static std::unique_ptr<Sprite> Load(const std::filesystem::path& file, std::string& error);
};

}  // namespace nl
