/*
 * Turns the flat number lists of trees and rocks into one flat-shaded mesh when the component
 * wakes. Awake checks both lists, then hands groups of five numbers to Tree and Rock, which add
 * triangles to one shared Facets. Its arrays go into a Mesh that is kept here and given to the
 * object's MeshFilter if there is one. Variation comes from hashing a prop's own five numbers,
 * with a separate salt for each property, so there is no random state and a prop looks the same
 * wherever it stands in the list.
 */
#include "content/track_props.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"

namespace nl {

NL_REGISTER_COMPONENT(TrackProps, 0)

namespace {

// Flat-shaded geometry: every face has its own vertices, so the facets read as facets.
struct Facets {
    // Tri grows all four arrays together: v, n and c keep equal lengths, and as no vertex is
    // shared, tris has that length too.
    std::vector<Vector3> v, n;
    std::vector<Color32> c;
    std::vector<int> tris;

    void Tri(const Vector3& a, const Vector3& b, const Vector3& d, Color32 colour) {
        Vector3 normal = Vector3::Cross(b - a, d - a);
        // A triangle without area has a zero cross product and so no direction of its own; it
        // takes the upward one.
        normal = normal.sqrMagnitude() > 0 ? normal.normalized() : Vector3::up;
        const int base = static_cast<int>(v.size());
        for (const Vector3* p : {&a, &b, &d}) {
            v.push_back(*p);
            n.push_back(normal);
            c.push_back(colour);
        }
        tris.insert(tris.end(), {base, base + 1, base + 2});
    }
    // a, b along the bottom, d, e above them (a under d): one face facing out.
    void Quad(const Vector3& a, const Vector3& b, const Vector3& d, const Vector3& e, Color32 colour) {
        // Both triangles run the same way round and share the diagonal b-d, so a flat quad gets
        // one normal over its whole face.
        Tri(a, d, b, colour);
        Tri(b, d, e, colour);
    }
};

// A number from 0 to 1 that a prop's own numbers decide, so the same scene always draws the same wood.
float Hash01(const float* values, int count, uint32_t salt) {
    // Works on the bits of the floats, so a tiny move of a prop gives it an unrelated number. The
    // salt draws several different numbers from the same prop.
    uint32_t h = 2166136261u ^ salt;
    for (int i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        h = (h ^ bits) * 16777619u;
        h ^= h >> 15;
    }
    h *= 2654435761u;
    h ^= h >> 13;
    // 24 bits fit a float exactly, and dividing by the largest such value makes both 0 and 1
    // possible results.
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

Color32 Shade(int r, int g, int b, float t, float spread) {
    // One factor for all three channels keeps the hue. With t = 1 and a spread of 0.15, a channel
    // of 112 becomes 128.8, cut to 128; with t = 0 it becomes 95.
    const float k = 1 + spread * (2 * t - 1);
    auto ch = [&](int v) {
        return static_cast<uint8_t>(std::clamp(static_cast<float>(v) * k, 0.0f, 255.0f));
    };
    return Color32(ch(r), ch(g), ch(b));
}

// A ring of `sides` points round (0, y, 0) in the prop's frame, turned by `turn` radians.
Vector3 Around(const Vector3& foot, float turn, int i, int sides, float radius, float y) {
    // i may equal sides: the angle is then a full turn past the first point, so callers asking for
    // i + 1 close the ring to within rounding.
    const float a = turn + 2 * Mathf::PI * static_cast<float>(i) / static_cast<float>(sides);
    return foot + Vector3(std::sin(a) * radius, y, std::cos(a) * radius);
}

// Five sides that narrow to 80 % at the top, open at both ends. Tree hides the upper end inside
// the foliage: a pine's trunk stops at 0.35 of the height, while its lower cone spans 0.2 to 0.72.
void Trunk(Facets& f, const Vector3& foot, float turn, float radius, float top, Color32 bark) {
    constexpr int kSides = 5;
    for (int i = 0; i < kSides; ++i) {
        f.Quad(Around(foot, turn, i, kSides, radius, -TrackProps::kTrunkSink),
               Around(foot, turn, i + 1, kSides, radius, -TrackProps::kTrunkSink),
               Around(foot, turn, i, kSides, radius * 0.8f, top),
               Around(foot, turn, i + 1, kSides, radius * 0.8f, top), bark);
    }
}

// A cone from a ring at `base` up to an apex, closed underneath.
void Cone(Facets& f, const Vector3& foot, float turn, float radius, float base, float apex, Color32 colour,
          Color32 under) {
    constexpr int kSides = 6;
    const Vector3 top = foot + Vector3(0, apex, 0), middle = foot + Vector3(0, base, 0);
    for (int i = 0; i < kSides; ++i) {
        const Vector3 a = Around(foot, turn, i, kSides, radius, base);
        const Vector3 b = Around(foot, turn, i + 1, kSides, radius, base);
        f.Tri(a, top, b, colour);
        f.Tri(a, b, middle, under);
    }
}

// A faceted crown: a ring with an apex above and one below.
void Crown(Facets& f, const Vector3& foot, float turn, float radius, float low, float ring, float high,
           Color32 colour, Color32 under) {
    // Has to stay even: the heights alternate with i % 2, and the last side's far corner (i + 1 =
    // 6) must come out at the height of corner 0.
    constexpr int kSides = 6;
    const Vector3 top = foot + Vector3(0, high, 0), bottom = foot + Vector3(0, low, 0);
    for (int i = 0; i < kSides; ++i) {
        // Alternate ring heights make it lumpy rather than a spinning top.
        const float ya = ring + (i % 2 ? 0.12f : -0.08f) * (high - low);
        // For a 10 m tree (low 3.6, ring 6.4, high 10) the corners alternate between 5.888 m and
        // 7.168 m.
        const float yb = ring + ((i + 1) % 2 ? 0.12f : -0.08f) * (high - low);
        const Vector3 a = Around(foot, turn, i, kSides, radius, ya);
        const Vector3 b = Around(foot, turn, i + 1, kSides, radius, yb);
        f.Tri(a, top, b, colour);
        f.Tri(a, b, bottom, under);
    }
}

void Tree(Facets& f, const float* p) {
    const Vector3 foot(p[0], p[1], p[2]);
    const float height = p[3], turn = p[4] * Mathf::Deg2Rad;
    const float kind = Hash01(p, TrackProps::kStride, 1), tone = Hash01(p, TrackProps::kStride, 2);
    // The widest ring drawn below uses exactly this radius, so a wider shape needs a larger
    // TreeReach as well.
    const float reach = TrackProps::TreeReach(height);
    const Color32 bark = Shade(112, 78, 50, tone, 0.15f);
    if (kind < 0.6f) {  // a pine: two stacked cones
        const Color32 needles = Shade(46, 118, 66, tone, 0.18f), dark = Shade(30, 80, 44, tone, 0.1f);
        Trunk(f, foot, turn, 0.055f * height, 0.35f * height, bark);
        Cone(f, foot, turn, reach, 0.2f * height, 0.72f * height, needles, dark);
        // Starts below the lower cone's apex (0.48 against 0.72 of the height), so the two
        // overlap, and is turned half a radian so that their corners do not line up.
        Cone(f, foot, turn + 0.5f, 0.7f * reach, 0.48f * height, height, needles, dark);
    } else {  // a leafy tree: a faceted crown on a taller trunk
        const Color32 leaves = Shade(92, 160, 62, tone, 0.2f), dark = Shade(60, 110, 44, tone, 0.1f);
        Trunk(f, foot, turn, 0.05f * height, 0.5f * height, bark);
        Crown(f, foot, turn, reach, 0.36f * height, 0.64f * height, height, leaves, dark);
    }
}

void Rock(Facets& f, const float* p) {
    const Vector3 middle(p[0], p[1], p[2]);
    const float size = p[3], turn = p[4] * Mathf::Deg2Rad;
    const Color32 stone = Shade(150, 146, 138, Hash01(p, TrackProps::kStride, 3), 0.12f);
    constexpr int kSides = 5;
    Vector3 ring[kSides];
    for (int i = 0; i < kSides; ++i) {
        // The bracket runs from 0.75 to 1.2, which puts a corner 0.375 to 0.6 of the size out; the
        // upper end is what RockReach promises. Salts 10 and up and 20 and up stay apart while
        // kSides is at most ten.
        const float r =
            0.5f * size * (0.75f + 0.45f * Hash01(p, TrackProps::kStride, 10 + static_cast<uint32_t>(i)));
        ring[i] = Around(middle, turn, i, kSides, r,
                         0.25f * size * Hash01(p, TrackProps::kStride, 20 + static_cast<uint32_t>(i)));
    }
    const Vector3 top =
        middle + Vector3(0.15f * size * (Hash01(p, TrackProps::kStride, 4) - 0.5f), 0.55f * size,
                         0.15f * size * (Hash01(p, TrackProps::kStride, 5) - 0.5f));
    const Vector3 bottom = middle + Vector3(0, -0.35f * size, 0);
    for (int i = 0; i < kSides; ++i) {
        const Vector3& a = ring[i];
        // Wraps to the stored first corner, since both triangles of the last side need the radius
        // and height already drawn for it.
        const Vector3& b = ring[(i + 1) % kSides];
        f.Tri(a, top, b, stone);
        f.Tri(a, b, bottom, stone);
    }
}

bool Usable(const std::vector<float>& list, const char* what, const std::string& name) {
    if (list.size() % TrackProps::kStride != 0) {
        Log::Error("TrackProps on \"" + name + "\": \"" + what + "\" holds " + std::to_string(list.size()) +
                   " numbers, not groups of " + std::to_string(TrackProps::kStride));
        return false;
    }
    // An empty list passes. Remainder 3 is the height or size, which must also be positive: entry
    // 8 is the height of the second tree.
    for (size_t i = 0; i < list.size(); ++i)
        if (!std::isfinite(list[i]) || (i % TrackProps::kStride == 3 && list[i] <= 0)) {
            Log::Error("TrackProps on \"" + name + "\": \"" + what + "\"/" + std::to_string(i) +
                       " is not a usable number");
            return false;
        }
    return true;
}

}  // namespace

void TrackProps::Awake() {
    const std::string& name = gameObject()->name;
    // One bad list refuses both, and mesh_ stays empty. The loops below rely on whole groups, as
    // they read five numbers from each start.
    if (!Usable(trees, "trees", name) || !Usable(rocks, "rocks", name)) return;
    Facets f;
    const size_t treeCount = trees.size() / kStride, rockCount = rocks.size() / kStride;
    // A rock takes 5 sides * 2 triangles * 3 = 30 vertices. The reserve only saves reallocations
    // and sets no limit.
    f.v.reserve(treeCount * 72 + rockCount * 30);
    f.n.reserve(f.v.capacity());
    f.c.reserve(f.v.capacity());
    f.tris.reserve(f.v.capacity());
    for (size_t i = 0; i < trees.size(); i += kStride) Tree(f, &trees[i]);
    for (size_t i = 0; i < rocks.size(); i += kStride) Rock(f, &rocks[i]);
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name;
    if (!mesh->SetVertices(f.v) || !mesh->SetTriangles(f.tris) || !mesh->SetNormals(f.n) ||
        !mesh->SetColors(f.c))
        return;
    mesh->RecalculateBounds();
    // Stored only after the mesh has accepted all four arrays, so a partly filled one is not
    // handed out.
    mesh_ = mesh;
    if (auto* filter = GetComponent<MeshFilter>()) filter->SetMesh(mesh);
}

}  // namespace nl
