// How a surface is drawn: a shader by name, a colour, a main texture and named parameters. Loaded
// from "<name>.mat.json" files of the resources folder:
//   {"shader": "Transparent/Diffuse", "color": [1, 1, 1, 0.5] or "#RRGGBBAA",
//    "mainTexture": "Textures/Asphalt", "floats": {"_Glossiness": 0.2}, "textures": {"_ReflectionTex": null}}
// "textures" declares slots for textures that code fills while the game runs (a planar reflection's
// render texture); a file can only name the slot, so each value must be null.
// Every key is optional; an unknown key, a wrong type or a missing texture is an error naming the file.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/color.h"
#include "platform/render/texture2d.h"
#include "platform/scene/asset_ref.h"

namespace nl {

class RenderTexture;
class Resources;

class Material final : public Object {
public:
    std::string name;
    std::string shader = "Standard";
    Color color = Color::white;
    AssetRef<Texture2D> mainTexture;
    std::map<std::string, float, std::less<>> floats;
    // Texture slots filled at run time; a slot reads empty once its texture is destroyed.
    std::map<std::string, Ref<RenderTexture>, std::less<>> renderTextures;

    // A copy with its own parameters (the texture is shared); named "<name> (Instance)".
    std::unique_ptr<Material> Clone() const;

    float GetFloat(std::string_view key, float fallback = 0) const;
    void SetFloat(std::string_view key, float value);
    bool HasFloat(std::string_view key) const { return floats.find(key) != floats.end(); }
    // A shader property of that name: a float or a texture slot.
    bool HasProperty(std::string_view key) const {
        return HasFloat(key) || renderTextures.find(key) != renderTextures.end();
    }
    // The texture in slot `key`, or none. SetTexture fills the slot (making it if need be).
    RenderTexture* GetTexture(std::string_view key) const;
    void SetTexture(std::string_view key, RenderTexture* texture);

    // Parses a material document; the texture is loaded through `resources`. Nullptr and a message on failure.
    static std::unique_ptr<Material> FromJson(std::string_view text, Resources& resources, std::string& error);
};

template <>
struct AssetLoader<Material> {
    static constexpr std::string_view kExtension = ".mat.json";
    static std::unique_ptr<Material> Load(const std::filesystem::path& file, std::string& error);
};

}  // namespace nl
