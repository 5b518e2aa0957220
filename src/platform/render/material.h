// How a surface is drawn: a shader by name, a colour, a main texture and named parameters. Loaded
// from "<name>.mat.json" files of the resources folder:
//   {"shader": "Transparent/Diffuse", "color": [1, 1, 1, 0.5] or "#RRGGBBAA",
//    "mainTexture": "Textures/Asphalt", "floats": {"_Glossiness": 0.2}}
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

class Resources;

class Material final : public Object {
public:
    std::string name;
    std::string shader = "Standard";
    Color color = Color::white;
    AssetRef<Texture2D> mainTexture;
    std::map<std::string, float, std::less<>> floats;

    // A copy with its own parameters (the texture is shared); named "<name> (Instance)".
    std::unique_ptr<Material> Clone() const;

    float GetFloat(std::string_view key, float fallback = 0) const;
    void SetFloat(std::string_view key, float value);
    bool HasFloat(std::string_view key) const { return floats.find(key) != floats.end(); }

    // Parses a material document; the texture is loaded through `resources`. Nullptr and a message on failure.
    static std::unique_ptr<Material> FromJson(std::string_view text, Resources& resources, std::string& error);
};

template <>
struct AssetLoader<Material> {
    static constexpr std::string_view kExtension = ".mat.json";
    static std::unique_ptr<Material> Load(const std::filesystem::path& file, std::string& error);
};

}  // namespace nl
