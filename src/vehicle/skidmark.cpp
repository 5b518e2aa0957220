#include "vehicle/skidmark.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/game_object.h"

namespace nl {

NL_REGISTER_COMPONENT(Skidmark, 0)

namespace {
constexpr int kVertexCount = Skidmark::MAX_MARKS * 4;
constexpr int kIndexCount = Skidmark::MAX_MARKS * 6;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

void Skidmark::Start() { Create(); }

void Skidmark::Create() {
    if (!skidmarks_.empty()) return;
    skidmarks_.assign(MAX_MARKS, MarkSection{});

    GameObject* go = gameObject();
    MeshFilter* filter = go->GetComponent<MeshFilter>();
    if (!filter) filter = go->AddComponent<MeshFilter>();
    MeshRenderer* renderer = go->GetComponent<MeshRenderer>();
    if (!renderer) renderer = go->AddComponent<MeshRenderer>();
    mf_ = filter;
    mr_ = renderer;

    marksMesh_ = std::make_shared<Mesh>();
    marksMesh_->name = "Skidmarks";
    marksMesh_->MarkDynamic();
    filter->SetMesh(marksMesh_);

    vertices_.assign(kVertexCount, Vector3());
    normals_.assign(kVertexCount, Vector3());
    tangents_.assign(kVertexCount, Vector4());
    colors_.assign(kVertexCount, Color32(0, 0, 0, 0));
    uvs_.assign(kVertexCount, Vector2());
    triangles_.assign(kIndexCount, 0);

    // One draw of alpha-blended quads: shadows and probe lighting would only cost.
    renderer->shadowCastingMode = ShadowCastingMode::Off;
    renderer->receiveShadows = false;
    renderer->lightProbeUsage = LightProbeUsage::Off;
    renderer->SetMaterial(skidmarksMaterial.get(), skidmarksMaterial.path);
}

int Skidmark::AddSkidMark(Vector3 pos, Vector3 normal, float intensity, int lastIndex) {
    Create();
    // NaN counts as negative: nothing is laid and the strip ends.
    if (!(intensity >= 0)) return -1;
    if (intensity > 1) intensity = 1;
    // A strip index that is not a slot of the ring cannot be continued; start afresh.
    if (lastIndex < -1 || lastIndex >= MAX_MARKS) lastIndex = -1;
    // A broken contact would put NaN into the shared mesh; the strip simply waits for a good one.
    if (!Finite(pos) || !Finite(normal)) return lastIndex;

    if (lastIndex != -1 && (pos - skidmarks_[lastIndex].Pos).sqrMagnitude() < MIN_SQR_DISTANCE) return lastIndex;

    MarkSection& s = skidmarks_[markIndex];
    s.Pos = pos + normal * GROUND_OFFSET;
    s.Normal = normal;
    s.Intensity = static_cast<uint8_t>(static_cast<int>(intensity * 255.0f));
    s.LastIndex = lastIndex;

    if (lastIndex != -1) {
        MarkSection& p = skidmarks_[lastIndex];
        const Vector3 sideways = Vector3::Cross(s.Pos - p.Pos, normal).normalized();
        s.Posl = s.Pos + sideways * MARK_WIDTH * 0.5f;
        s.Posr = s.Pos - sideways * MARK_WIDTH * 0.5f;
        s.Tangent = Vector4(sideways.x, sideways.y, sideways.z, 1);
        // The strip's first section learns its edges only now, from this one: the first quad of a
        // strip has no area and the strip shows from its second section on.
        if (p.LastIndex == -1) {
            p.Tangent = s.Tangent;
            p.Posl = s.Posl;
            p.Posr = s.Posr;
        }
    }

    UpdateSkidmarksMesh();

    const int laid = markIndex;
    markIndex = (markIndex + 1) % MAX_MARKS;
    return laid;
}

void Skidmark::UpdateSkidmarksMesh() {
    const MarkSection& c = skidmarks_[markIndex];
    if (c.LastIndex == -1) return;
    const MarkSection& p = skidmarks_[c.LastIndex];
    const int v = markIndex * 4;

    vertices_[v + 0] = p.Posl;
    normals_[v + 0] = p.Normal;
    tangents_[v + 0] = p.Tangent;
    colors_[v + 0] = Color32(0, 0, 0, p.Intensity);
    uvs_[v + 0] = Vector2(0, 0);

    vertices_[v + 1] = p.Posr;
    normals_[v + 1] = p.Normal;
    tangents_[v + 1] = p.Tangent;
    colors_[v + 1] = Color32(0, 0, 0, p.Intensity);
    uvs_[v + 1] = Vector2(1, 0);

    vertices_[v + 2] = c.Posl;
    normals_[v + 2] = c.Normal;
    tangents_[v + 2] = c.Tangent;
    colors_[v + 2] = Color32(0, 0, 0, c.Intensity);
    uvs_[v + 2] = Vector2(0, 1);

    vertices_[v + 3] = c.Posr;
    normals_[v + 3] = c.Normal;
    tangents_[v + 3] = c.Tangent;
    colors_[v + 3] = Color32(0, 0, 0, c.Intensity);
    uvs_[v + 3] = Vector2(1, 1);

    // Left-back, left-front, right-back; left-front, right-front, right-back.
    const int t = markIndex * 6;
    triangles_[t + 0] = v;
    triangles_[t + 1] = v + 2;
    triangles_[t + 2] = v + 1;
    triangles_[t + 3] = v + 2;
    triangles_[t + 4] = v + 3;
    triangles_[t + 5] = v + 1;

    updated_ = true;
}

void Skidmark::PreRender() {
    if (!updated_ || !marksMesh_) return;
    updated_ = false;
    Mesh& mesh = *marksMesh_;
    mesh.SetVertices(vertices_);
    mesh.SetNormals(normals_);
    mesh.SetTangents(tangents_);
    mesh.SetTriangles(triangles_);
    mesh.SetColors(colors_);
    mesh.SetUVs(uvs_);
    if (!haveSetBounds_) {
        // A huge box once, instead of recomputing bounds for marks spread over the whole track.
        mesh.SetBounds(Vector3(0, 0, 0), Vector3(10000, 10000, 10000));
        haveSetBounds_ = true;
    }
    if (MeshFilter* filter = mf_.get()) filter->SetMesh(marksMesh_);
}

void Skidmark::ClearSkidmarks() {
    if (skidmarks_.empty()) return;
    if (marksMesh_) marksMesh_->Clear();
    // Same sizes, all zero: filled in place rather than reallocated.
    std::fill(vertices_.begin(), vertices_.end(), Vector3());
    std::fill(normals_.begin(), normals_.end(), Vector3());
    std::fill(tangents_.begin(), tangents_.end(), Vector4());
    std::fill(colors_.begin(), colors_.end(), Color32(0, 0, 0, 0));
    std::fill(uvs_.begin(), uvs_.end(), Vector2());
    std::fill(triangles_.begin(), triangles_.end(), 0);
}

}  // namespace nl
