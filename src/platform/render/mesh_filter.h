// Which mesh an object draws. The filter shares ownership of its mesh (std::shared_ptr): code that
// builds a mesh keeps its own handle and hands it to the filter, and a copy of the object made by
// Instantiate draws the same mesh. Meshes are not loadable assets yet, so in a file the field "mesh"
// can only be null; it is there so Instantiate copies the mesh along.
#pragma once

#include <memory>

#include "platform/render/mesh.h"
#include "platform/scene/component.h"
#include "platform/scene/component_macros.h"

namespace nl {

template <>
struct FieldTraits<std::shared_ptr<Mesh>> {
    static std::string Name() { return "mesh"; }
    static void Read(std::shared_ptr<Mesh>& m, const Json& j, ReadContext& ctx, const std::string& path) {
        m.reset();
        if (!j.is_null()) ctx.Fail(path, "meshes cannot be loaded from files yet; expected null");
    }
    static Json Write(const std::shared_ptr<Mesh>&, WriteContext&) { return Json(nullptr); }
    static void Copy(std::shared_ptr<Mesh>& dst, const std::shared_ptr<Mesh>& src, const CopyContext&) { dst = src; }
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
