// An image in 8-bit RGBA, loaded from PNG files of the resources folder and kept by Resources, so two
// references to the same path give the same texture object (the wheels compare textures by identity).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/color.h"
#include "platform/scene/asset_ref.h"

namespace nl {

class Texture2D final : public Object {
public:
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width × height × 4 bytes, rows from the top
    // Bumped by whoever changes the pixels after the texture was first drawn (SetPixel does), so a
    // renderer uploads it again.
    uint64_t revision = 0;
    // Sampling: bilinear with mipmaps and repeat by default; a font atlas or a sprite sheet asks for
    // clamped edges.
    bool clampEdges = false;
    bool mipmaps = true;

    // A texture made in code, filled with `fill`. Refuses (nullptr and a logged error) a size below 1
    // or above 16384 on a side.
    static std::unique_ptr<Texture2D> Create(std::string name, int width, int height, Color32 fill = Color32());
    // Decodes a PNG held in memory; on failure returns nullptr and says what is wrong.
    static std::unique_ptr<Texture2D> FromPng(const uint8_t* bytes, size_t size, std::string& error);

    // Clamped coordinates; (0, 0) is the top-left pixel. A texture without pixels reads as clear.
    Color32 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color32 c);  // ignored outside the image
};

template <>
struct AssetLoader<Texture2D> {
    static constexpr std::string_view kExtension = ".png";
    static std::unique_ptr<Texture2D> Load(const std::filesystem::path& file, std::string& error);
};

}  // namespace nl
