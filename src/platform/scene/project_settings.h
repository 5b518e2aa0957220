// Tags, the 32 named layers and the layer collision matrix of the project, read from
// assets/project_settings.json.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nl {

struct ProjectSettings {
    std::vector<std::string> tags;
    std::array<std::string, 32> layers;
    // Bit b of collisionMasks[a]: layers a and b collide. Symmetric; every pair collides unless the
    // file's "ignoreCollisions" lists it (pairs of layer names).
    std::array<uint32_t, 32> collisionMasks = [] {
        std::array<uint32_t, 32> all;
        all.fill(0xFFFFFFFFu);
        return all;
    }();

    static ProjectSettings Defaults();
    // Falls back to the defaults with a logged error when the file is missing or malformed.
    static ProjectSettings Load(const std::filesystem::path& file);

    int NameToLayer(std::string_view name) const;  // -1 when unknown
    bool HasTag(std::string_view tag) const;
    bool LayersCollide(int a, int b) const;  // false for layers outside 0..31
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
};

}  // namespace nl
