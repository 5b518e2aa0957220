/*
 * Reads a model file into memory for FromGlb to parse, and looks up the result's meshes and nodes
 * by name with linear searches.
 */
#include "platform/render/model.h"

#include <fstream>
#include <iterator>

namespace nl {

// With duplicate names the first mesh wins. The caller shares ownership, so the mesh can outlive
// the model.
std::shared_ptr<Mesh> Model::FindMesh(std::string_view meshName) const {
    for (const auto& m : meshes)
        if (m->name == meshName) return m;
    return nullptr;
}

// Points into `nodes`, so it is valid only while that vector is unchanged.
const Model::Node* Model::FindNode(std::string_view nodeName) const {
    for (const Node& n : nodes)
        if (n.name == nodeName) return &n;
    return nullptr;
}

std::string Model::MeshNames() const {
    std::string out;
    for (const auto& m : meshes) out += (out.empty() ? "\"" : ", \"") + m->name + "\"";
    return out.empty() ? "none" : out;
}

std::unique_ptr<Model> AssetLoader<Model>::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be opened";
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = file.string() + ": cannot be read";
        return nullptr;
    }
    return Model::FromGlb(bytes.data(), bytes.size(), file.string(), error);
}

}  // namespace nl
