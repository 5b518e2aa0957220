// Which mesh an object draws. The filter shares ownership of its mesh (std::shared_ptr): code that
// builds a mesh keeps its own handle and hands it to the filter, and a copy of the object made by
// Instantiate draws the same mesh. In a file the field "mesh" names a mesh of a model in the resources
// folder, "Models/CAR_1#Body" (the model's path, '#', the mesh's name), or is null; a mesh built in code
// is written as null.
#pragma once

#include <memory>

#include "platform/render/mesh.h"
#include "platform/scene/component.h"
#include "platform/scene/component_macros.h"

namespace nl {

template <>
struct FieldTraits<std::shared_ptr<Mesh>> {
    static std::string Name() { return "mesh"; }
    static void Read(std::shared_ptr<Mesh>& m, const Json& j, ReadContext& ctx, const std::string& path);
    static Json Write(const std::shared_ptr<Mesh>& m, WriteContext&) {
        return m && !m->source.empty() ? Json(m->source) : Json(nullptr);
    }
    static void Copy(std::shared_ptr<Mesh>& dst, const std::shared_ptr<Mesh>& src, const CopyContext&) {
        dst = src;
    }
};

class MeshFilter : public Component {
    NL_COMPONENT(MeshFilter, Component)

  public:
    Mesh* mesh() const { return mesh_.get(); }
    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<Mesh> mesh);
    // How many times a mesh was handed to the filter (a renderer may rebind on change).
    uint64_t assignCount() const { return assignCount_; }

    static void Reflect(TypeBuilder<MeshFilter>& t) { t.Field("mesh", &MeshFilter::mesh_); }

  private:
    std::shared_ptr<Mesh> mesh_;
    uint64_t assignCount_ = 0;
};

}  // namespace nl
