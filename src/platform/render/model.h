// A model file (glTF 2.0 binary, ".glb") of the resources folder: its meshes by name, each with one
// sub-mesh per primitive and that primitive's material, its embedded textures and its node transforms.
// Kept by Resources like every asset; a MeshFilter names one of its meshes as "Models/CAR_1#Body".
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/texture2d.h"
#include "platform/scene/asset_ref.h"

namespace nl {

class Model final : public Object {
  public:
    // A node of the file's hierarchy, converted to our left-handed frame.
    struct Node {
        std::string name;
        int parent = -1;  // index into nodes, -1 at the top
        int mesh = -1;    // index into meshes, -1 for none
        Vector3 localPosition;
        Quaternion localRotation;
        Vector3 localScale = Vector3(1, 1, 1);
    };

    std::string name;
    std::vector<std::shared_ptr<Mesh>> meshes;
    std::vector<std::shared_ptr<Material>> materials;  // shared with the meshes that use them
    std::vector<std::unique_ptr<Texture2D>> textures;
    std::vector<Node> nodes;

    // The mesh of that name, or nullptr.
    std::shared_ptr<Mesh> FindMesh(std::string_view meshName) const;
    // The node of that name, or nullptr.
    const Node* FindNode(std::string_view nodeName) const;
    // "Body", "Wheel", ... for messages.
    std::string MeshNames() const;

    // Parses a glb held in memory; `source` (the file) starts every message. Nullptr and a message saying
    // what is wrong on failure; never throws and never reads outside `bytes`.
    static std::unique_ptr<Model> FromGlb(const uint8_t* bytes, size_t size, const std::string& source,
                                          std::string& error);
};

template <>
struct AssetLoader<Model> {
    static constexpr std::string_view kExtension = ".glb";
    static std::unique_ptr<Model> Load(const std::filesystem::path& file, std::string& error);
};

}  // namespace nl
