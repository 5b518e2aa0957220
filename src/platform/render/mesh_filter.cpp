/*
 * Resolves a mesh reference from a file into a shared mesh of a loaded model, and lets code hand a
 * filter its mesh directly.
 */
#include "platform/render/mesh_filter.h"

#include "platform/render/model.h"
#include "platform/scene/reflection.h"

namespace nl {

// The old mesh is released first, so null and every failure leave the field empty.
void FieldTraits<std::shared_ptr<Mesh>>::Read(std::shared_ptr<Mesh>& m, const Json& j, ReadContext& ctx,
                                              const std::string& path) {
    m.reset();
    if (j.is_null()) return;
    if (!j.is_string())
        return ctx.Fail(
            path, "expected a model's mesh (\"Models/CAR_1#Body\") or null, got " + detail::JsonKind(j));
    const std::string text = j.get<std::string>();
    // The last '#' separates the parts, so a model path may contain one itself: "A#B#Body" is mesh
    // "Body" of "A#B". Either part being empty is an error.
    const size_t hash = text.rfind('#');
    if (hash == std::string::npos || hash == 0 || hash + 1 == text.size())
        return ctx.Fail(path,
                        "\"" + text + "\" does not name a mesh; expected a model path, '#' and a mesh name");
    const std::string modelPath = text.substr(0, hash);
    const std::string meshName = text.substr(hash + 1);
    std::string error;
    Model* model = detail::ResourcesOf(ctx).Load<Model>(modelPath, &error);
    if (!model) return ctx.Fail(path, error);
    m = model->FindMesh(meshName);
    if (!m)
        return ctx.Fail(path, "model \"" + modelPath + "\" has no mesh \"" + meshName + "\" (it has " +
                                  model->MeshNames() + ")");
    // Recorded on the shared mesh itself, so Write can give back the same text.
    m->source = text;
}

NL_REGISTER_COMPONENT(MeshFilter, 0)

void MeshFilter::SetMesh(std::shared_ptr<Mesh> mesh) {
    // The count rises even for null or the same mesh again.
    mesh_ = std::move(mesh);
    ++assignCount_;
}

}  // namespace nl
