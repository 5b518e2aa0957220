/*
 * Builds the drawn mesh of a road, verge or wall from the triangles of the object's own
 * MeshCollider, so that what is seen follows what is driven on. Awake gathers the collider's
 * geometry, plus that of the colliders in alsoDraw, in this object's frame, and sends it to
 * WallMesh or GroundMesh. GroundMesh maps the texture from above and asks Paint for edge lines and
 * kerbs, which become a second submesh. Paint and WallMesh find their way by vertex numbering, so
 * the layout of the colliders' cross-sections is a contract with whatever fills them.
 */
#include "content/track_road_mesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/track_scenery_mesh.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/scene/game_object.h"

namespace nl {

NL_REGISTER_COMPONENT(TrackRoadMesh, 0)

namespace {

// The result is a divisor, so zero, negative and non-finite values fall back to 8.
float Scale(float uvScale) {
    return std::isfinite(uvScale) && uvScale > 0 ? uvScale : 8.0f;
}

}  // namespace

void TrackRoadMesh::Awake() {
    auto* collider = GetComponent<MeshCollider>();
    // Gather dereferences the collider without a check of its own and depends on this one.
    if (!collider || collider->convex) return;
    Vertices v;
    Triangles t;
    Gather(v, t);
    mesh_ = mapping == Mapping::Wall ? WallMesh(v, t) : GroundMesh(v, t);
    // Geometry that was refused leaves the MeshFilter as it was.
    if (!mesh_) return;
    mesh_->RecalculateBounds();
    if (auto* filter = GetComponent<MeshFilter>()) filter->SetMesh(mesh_);
}

void TrackRoadMesh::Gather(Vertices& v, Triangles& t) const {
    const auto* own = GetComponent<MeshCollider>();
    v = own->vertices;
    t = own->triangles;
    for (const Ref<MeshCollider>& ref : alsoDraw) {
        const MeshCollider* other = ref.get();
        if (!other || other == own) continue;
        // Taken before the other collider's vertices are added: with 40 vertices already here, its
        // index 3 becomes 43.
        const int base = static_cast<int>(v.size());
        const Transform* from = other->transform();
        const Transform* to = transform();
        // Identical transforms let the points be copied exactly; the trip through world space and
        // back would add rounding.
        const bool same = from->position() == to->position() && from->rotation() == to->rotation() &&
                          from->lossyScale() == to->lossyScale();
        for (const Vector3& p : other->vertices)
            v.push_back(same ? p : to->InverseTransformPoint(from->TransformPoint(p)));
        // Shifting a negative index could hide it: -1 with a base of 40 would become 39, a vertex
        // that exists.
        for (int i : other->triangles) t.push_back(i < 0 ? i : base + i);  // a bad index stays bad
    }
}

std::shared_ptr<Mesh> TrackRoadMesh::GroundMesh(const Vertices& collided,
                                                const Triangles& collidedTris) const {
    std::vector<Vector3> v = collided;
    std::vector<int> tris = collidedTris;
    auto mesh = std::make_shared<Mesh>();
    mesh->name = gameObject()->name;
    // The collider's own arrays first: refused ones are logged by the mesh.
    if (!mesh->SetVertices(v) || !mesh->SetTriangles(tris)) return nullptr;
    // The ground's normals are worked out before any paint is added, and the paint gets its own
    // below, so the raised strips do not bend the shading of the road.
    std::vector<Vector3> normals = SmoothNormals(v, tris);
    const float scale = Scale(uvScale);
    std::vector<Vector2> uv(v.size());
    // Seen from above in the object's own frame: at a scale of 8, a point at x = 16 has u = 2.
    // Height plays no part, so the texture stretches on steep faces.
    for (size_t i = 0; i < v.size(); ++i) uv[i] = Vector2(v[i].x / scale, v[i].z / scale);

    std::vector<Vector3> pv;
    std::vector<Vector2> puv;
    std::vector<int> pt;
    // Paint that is refused or comes out empty leaves the plain ground with no second submesh.
    if ((edgeLines || !kerbs.empty()) && Paint(collided, collidedTris, pv, puv, pt) && !pt.empty()) {
        const std::vector<Vector3> pn = SmoothNormals(pv, pt);
        // Both counts are taken before the arrays grow: base shifts the paint's indices, and
        // ground is where the second submesh starts.
        const int base = static_cast<int>(v.size()), ground = static_cast<int>(tris.size());
        v.insert(v.end(), pv.begin(), pv.end());
        normals.insert(normals.end(), pn.begin(), pn.end());
        uv.insert(uv.end(), puv.begin(), puv.end());
        for (int i : pt) tris.push_back(base + i);
        mesh->SetVertices(v);
        mesh->SetTriangles(tris);
        mesh->SetSubMeshes({{0, ground}, {ground, static_cast<int>(pt.size())}});
    }
    mesh->SetNormals(normals);
    mesh->SetUVs(uv);
    return mesh;
}

namespace {

// One cross-section of paint: points `d` m out from a road edge (negative: in over the road), lifted
// along `up`, added left to right whichever side of the road the edge is on (`outward` tells).
int PaintSection(std::vector<Vector3>& v, std::vector<Vector2>& uv, const Vector3& edge,
                 const Vector3& outward, float side, const Vector3& up, const float* d, const float* lift,
                 int count, float u) {
    const int base = static_cast<int>(v.size());
    for (int k = 0; k < count; ++k) {
        // For a left edge the outermost offset is the leftmost point, so the order is reversed.
        // PaintStrips needs left to right on both sides for its triangles to face up.
        const int i = side < 0 ? count - 1 - k : k;  // the offsets are given from the inside out
        v.push_back(edge + outward * d[i] + up * lift[i]);
        // Spreads the points from 0.1 to 0.9 across the texture, 0.1 and 0.9 for a line of two.
        // count must be at least 2, or the division is by zero.
        uv.emplace_back(u, 0.1f + 0.8f * static_cast<float>(k) / static_cast<float>(count - 1));
    }
    return base;
}

void PaintStrips(std::vector<int>& tris, int a, int b, int count) {
    // Joins two sections with the same winding as the road strips. Four points give three strips,
    // six triangles.
    for (int i = 0; i + 1 < count; ++i)
        tris.insert(tris.end(), {a + i, b + i, a + i + 1, a + i + 1, b + i, b + i + 1});
}

Vector3 Unit(const Vector3& d) {
    // A zero vector collapses the paint onto the edge where two points coincide, instead of giving
    // it an undefined direction.
    return d.sqrMagnitude() > 0 ? d.normalized() : Vector3::zero;
}

}  // namespace

bool TrackRoadMesh::Paint(const Vertices& v, const Triangles& t, Vertices& pv, std::vector<Vector2>& puv,
                          Triangles& pt) const {
    const std::string& name = gameObject()->name;
    auto refuse = [&](const std::string& why) {
        Log::Error("TrackRoadMesh on \"" + name + "\": " + why + "; drawn without its paint");
        // All or nothing: strips already laid by earlier passes are dropped too, so the caller
        // never sees half the paint.
        pv.clear(), puv.clear(), pt.clear();
        return false;
    };
    // Null for a missing or out-of-range index, so a malformed triangle ends in a refusal and not
    // in a read past the array.
    auto vertex = [&](size_t i) -> const Vector3* {
        return i < t.size() && t[i] >= 0 && static_cast<size_t>(t[i]) < v.size()
                   ? &v[static_cast<size_t>(t[i])]
                   : nullptr;
    };
    if (edgeLines) {
        // A road strip: triangles (a0, b0, a1), (a1, b0, b1), a0/a1 the left/right edge at one section.
        const float d[2] = {-(kLineInset + kLineWidth), -kLineInset};
        const float lift[2] = {kLineLift, kLineLift};
        for (size_t q = 0; q + 5 < t.size(); q += 6) {
            const Vector3 *a0 = vertex(q), *b0 = vertex(q + 1), *a1 = vertex(q + 2), *b1 = vertex(q + 5);
            // An even first index with its neighbour one higher is how a section of two vertices
            // is recognised. A collider gathered before this one with an odd vertex count would
            // break that.
            if (!a0 || !b0 || !a1 || !b1 || t[q] % 2 != 0 || t[q + 2] != t[q] + 1 || t[q + 5] != t[q + 1] + 1)
                return refuse("edge lines need a road collider of two vertices per cross-section");
            const Vector3 acrossA = Unit(*a1 - *a0), acrossB = Unit(*b1 - *b0);
            // Forward crossed with rightward gives up. The forward part is the sum of two edges
            // and not a unit vector, which Unit makes harmless.
            const Vector3 up = Unit(Vector3::Cross((*b0 + *b1) - (*a0 + *a1), acrossA));
            for (float side : {-1.0f, 1.0f}) {
                const Vector3& ea = side < 0 ? *a0 : *a1;
                const Vector3& eb = side < 0 ? *b0 : *b1;
                // Each strip lays its own vertices, with u running from 0 to 1, so the line's
                // texture repeats once per road section.
                const int ia = PaintSection(pv, puv, ea, acrossA * side, side, up, d, lift, 2, 0);
                const int ib = PaintSection(pv, puv, eb, acrossB * side, side, up, d, lift, 2, 1);
                PaintStrips(pt, ia, ib, 2);
            }
        }
    }
    if (!kerbs.empty()) {
        // A verge strip pair: the left strip's triangles then the right's, over sections of four.
        constexpr size_t kPair = 12;
        const size_t pairs = t.size() / kPair;
        if (kerbs.size() % 2 != 0) return refuse("kerbs come as pairs of strip numbers");
        // A run is half open and may be empty: 2, 5 paints strips 2, 3 and 4. The upper bound may
        // therefore equal the number of strips.
        for (size_t r = 0; r < kerbs.size(); r += 2)
            if (kerbs[r] < 0 || kerbs[r] > kerbs[r + 1] || static_cast<size_t>(kerbs[r + 1]) > pairs)
                return refuse("kerb run " + std::to_string(kerbs[r]) + "-" + std::to_string(kerbs[r + 1]) +
                              " is outside the piece's " + std::to_string(pairs) + " strips");
        const float lift[4] = {0.008f, kKerbLift, kKerbLift, 0.012f};
        // One running distance per side, since the two edges of a bend differ in length. Both
        // start at `along`, so stripes can carry on from a preceding piece.
        float run[2] = {std::isfinite(along) ? along : 0, std::isfinite(along) ? along : 0};
        size_t next = 0;  // the next kerb run
        for (size_t j = 0; j < pairs; ++j) {
            const size_t q = j * kPair;
            const int va = t[q], vb = t[q + 1];
            // Sections hold four vertices: 0 and 3 are the outer ends of the verges, 1 and 2 the
            // road's edges. The first triangle starts at vertex 0 of this section and the next,
            // hence the multiples of four; the bound covers slot 3.
            if (va < 0 || vb < 0 || va % 4 != 0 || vb % 4 != 0 || static_cast<size_t>(va) + 3 >= v.size() ||
                static_cast<size_t>(vb) + 3 >= v.size())
                return refuse("kerbs need a verge collider of four vertices per cross-section");
            const Vector3* a = &v[static_cast<size_t>(va)];
            const Vector3* b = &v[static_cast<size_t>(vb)];
            float length[2];
            for (int s = 0; s < 2; ++s) length[s] = Vector3::Distance(a[1 + s], b[1 + s]);
            while (next < kerbs.size() && static_cast<size_t>(kerbs[next + 1]) <= j) next += 2;
            // The search only moves forward, so the runs must be listed in rising order. With 2,
            // 5, 9, 12 the first run is left at strip 5 and painting resumes at 9.
            const bool kerbed = next < kerbs.size() && static_cast<size_t>(kerbs[next]) <= j;
            if (kerbed) {
                const Vector3 up = Unit(Vector3::Cross((b[1] + b[2]) - (a[1] + a[2]), Unit(a[2] - a[1])));
                for (int s = 0; s < 2; ++s) {
                    const float side = s == 0 ? -1.0f : 1.0f;
                    const Vector3& ea = a[1 + s];
                    const Vector3& eb = b[1 + s];
                    // Points from the road's edge towards the outer end of the verge, so the kerb
                    // follows the verge's own slope.
                    const Vector3 outA = Unit(a[3 * s] - ea), outB = Unit(b[3 * s] - eb);
                    auto offsets = [](float verge, float(&d)[4]) {
                        // The outer side reaches up to 0.8 m into the verge but keeps clear of its
                        // end: a 3 m verge gives 0.8, a 0.6 m one 0.35, and below 0.25 m it stays
                        // at the road's edge. The kerb keeps its full width and moves in over the
                        // road.
                        const float outer = std::clamp(verge - 0.25f, 0.0f, 0.8f);
                        d[0] = outer - kKerbWidth;
                        d[1] = outer - kKerbWidth + 0.12f;
                        d[2] = outer - 0.05f;
                        d[3] = outer + 0.04f;
                    };
                    // Worked out separately for both ends, so neighbouring strips agree on the
                    // section they share even where the verge changes width.
                    float da[4], db[4];
                    offsets(Vector3::Distance(a[3 * s], ea), da);
                    offsets(Vector3::Distance(b[3 * s], eb), db);
                    const int ia =
                        PaintSection(pv, puv, ea, outA, side, up, da, lift, 4, run[s] / kKerbStripe);
                    // Equals the u at which the next strip starts, so stripes run on without a
                    // jump.
                    const int ib = PaintSection(pv, puv, eb, outB, side, up, db, lift, 4,
                                                (run[s] + length[s]) / kKerbStripe);
                    PaintStrips(pt, ia, ib, 4);
                }
            }
            // Advances over strips without a kerb too, which ties the stripes to distance and not
            // to where a run begins.
            run[0] += length[0];
            run[1] += length[1];
        }
    }
    return true;
}

std::shared_ptr<Mesh> TrackRoadMesh::WallMesh(const Vertices& v, const Triangles& tris) const {
    const size_t section = kWallSection, sections = v.size() / section;
    // Slots 0 to 3 of a section belong to one wall and 4 to 7 to the other. Whole sections are
    // what makes the slot arithmetic below stay inside the array.
    if (v.size() % section != 0 || sections < 2) {
        Log::Error("TrackRoadMesh on \"" + gameObject()->name +
                   "\": a wall's collider comes in sections of " + std::to_string(section) +
                   " vertices, this one has " + std::to_string(v.size()));
        return nullptr;
    }
    // Checked up front because the face loop uses these indices directly.
    for (int t : tris)
        if (t < 0 || static_cast<size_t>(t) >= v.size()) {
            Log::Error("TrackRoadMesh on \"" + gameObject()->name + "\": a triangle names vertex " +
                       std::to_string(t) + " of " + std::to_string(v.size()));
            return nullptr;
        }
    // Along each wall, measured on its inner top edge (the outside of a bend is longer than the inside).
    const float scale = Scale(uvScale);
    std::vector<float> u(v.size());
    for (size_t side = 0; side < 2; ++side) {
        float run = std::isfinite(along) ? along : 0;
        for (size_t k = 0; k < sections; ++k) {
            const size_t top = k * section + side * 4 + 1;
            if (k > 0) {
                const Vector3 d = v[top] - v[top - section];
                // Measured on the ground plane, so climbs do not count. From 100 m at a scale of
                // 8, a section 4 m further on moves u from 12.5 to 13.
                run += std::sqrt(d.x * d.x + d.z * d.z);
            }
            // All four slots of a wall share one u, which keeps the texture upright across the
            // section.
            for (size_t i = 0; i < 4; ++i) u[k * section + side * 4 + i] = run / scale;
        }
    }
    // Across: from the foot up the inner face, over the top, down the outer face (the texture is the same
    // read from either edge, so the outer face needs no flip).
    constexpr float kAcross[4] = {0.0f, 0.94f, 1.0f, 0.0f};

    // Flat faces, each facing away from the middle of its wall, whichever way the collider winds them.
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uv;
    std::vector<int> triangles;
    vertices.reserve(tris.size());
    normals.reserve(tris.size());
    uv.reserve(tris.size());
    triangles.reserve(tris.size());
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        size_t a = static_cast<size_t>(tris[i]), b = static_cast<size_t>(tris[i + 1]),
               c = static_cast<size_t>(tris[i + 2]);
        // Which face of the wall this is, from the slots its corners take in their sections: the inner
        // face joins foot and top of the inside (0, 1), the top joins the two tops (1, 2), the outer face
        // the outside (2, 3). Its outward direction comes from the same cross-section.
        const size_t group = a / 4 * 4;
        // Corners 17, 25 and 18 take slots 1, 1 and 2, so this is the top; its outward direction
        // is v[17] - v[16], up the inner face. Other mixes, such as 0 and 3 of an underside, use
        // the direction from the section's middle to the triangle's.
        const size_t low = std::min({a % 4, b % 4, c % 4}), high = std::max({a % 4, b % 4, c % 4});
        Vector3 out;
        if (low == 0 && high == 1)
            out = v[group + 1] - v[group + 2];
        else if (low == 1 && high == 2)
            out = v[group + 1] - v[group];
        else if (low == 2 && high == 3)
            out = v[group + 2] - v[group + 1];
        else
            out = (v[a] + v[b] + v[c]) * (1.0f / 3.0f) -
                  (v[group] + v[group + 1] + v[group + 2] + v[group + 3]) * 0.25f;
        Vector3 n = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
        // Swapping two corners reverses the winding, so the normal is negated with it. This comes
        // before the corners are written out, and u and the slot are then looked up by the swapped
        // indices.
        if (Vector3::Dot(n, out) < 0) {
            std::swap(b, c);
            n = -n;
        }
        n = n.sqrMagnitude() > 0 ? n.normalized() : Vector3::up;
        // Corners are not shared between triangles, which keeps the wall's edges sharp and lets
        // the inner and outer faces carry different normals.
        for (size_t k : {a, b, c}) {
            triangles.push_back(static_cast<int>(vertices.size()));
            vertices.push_back(v[k]);
            normals.push_back(n);
            uv.emplace_back(u[k], kAcross[k % 4]);
        }
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->name = gameObject()->name;
    if (!mesh->SetVertices(vertices) || !mesh->SetTriangles(triangles) || !mesh->SetNormals(normals) ||
        !mesh->SetUVs(uv))
        return nullptr;
    return mesh;
}

}  // namespace nl
