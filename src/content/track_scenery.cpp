#include "content/track_scenery.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "content/track_props.h"

#include "content/scene_json.h"

namespace nl {

namespace {

using Json = nlohmann::json;

constexpr float kLineLift = 0.025f;       ///< m the start line stands above the road, clear of it in depth
constexpr float kKerbEnter = 1 / 160.0f;  ///< 1/m: a bend this tight gets kerbs
constexpr float kKerbStay = 1 / 240.0f;   ///< 1/m: and keeps them until it opens out past this
constexpr float kKerbShortest = 10;       ///< m: shorter bends go without
constexpr float kKerbJoin = 12;           ///< m: kerbs of bends closer than this run on as one
constexpr float kKerbLead = 3;            ///< m the kerbs start before the bend and end after it
constexpr float kPatch = 200;             ///< m, the side of a patch of woods (one mesh each), at the least
constexpr float kMostPatches = 48;        // a big track's land is cut into fewer, larger patches
constexpr float kTreeSpacing = 9;         ///< m between candidate places, at the least
constexpr float kMaxCandidates = 8000;    // a big track's land is sampled more sparsely than this
constexpr float kThinOut = 45;            ///< m from the barriers over which the woods thicken
constexpr float kSightClearance = 6;      ///< m kept clear either side of a viewpoint's line of sight

using scene_json::ComponentJson;
using scene_json::Round3;
using scene_json::Vec;

Vector3 LevelOrForward(const Vector3& v) {
    const Vector3 l(v.x, 0, v.z);
    return l.sqrMagnitude() > 0 ? l.normalized() : Vector3::forward;
}

// Triangles with texture coordinates, in runs that take one material each.
struct Geometry {
    std::vector<Vector3> v;
    std::vector<Vector2> uv;
    std::vector<int> tris;

    int Add(const Vector3& p, const Vector2& t) {
        v.push_back(p);
        uv.push_back(t);
        return static_cast<int>(v.size()) - 1;
    }
    // The strip between two cross-sections, each given left to right: faces up.
    void Quad(int a0, int a1, int b0, int b1) { tris.insert(tris.end(), {a0, b0, a1, a1, b0, b1}); }
    // A flat four-sided face, corners in order round it, wound to face `outward`.
    void Face(const Vector3 (&p)[4], const Vector2 (&t)[4], const Vector3& outward) {
        const int base = static_cast<int>(v.size());
        for (int i = 0; i < 4; ++i) Add(p[i], t[i]);
        const bool flip = Vector3::Dot(Vector3::Cross(p[1] - p[0], p[2] - p[0]), outward) < 0;
        if (flip)
            tris.insert(tris.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        else
            tris.insert(tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // A box on axes (right, up, forward) with half sizes h, without its underside.
    void Box(const Vector3& centre, const Vector3& right, const Vector3& up, const Vector3& forward,
             const Vector3& h) {
        const Vector3 axes[3] = {right * h.x, up * h.y, forward * h.z};
        const Vector2 t[4] = {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)};
        for (int a = 0; a < 3; ++a)
            for (float sign : {-1.0f, 1.0f}) {
                if (a == 1 && sign < 0) continue;  // the underside stands in the ground
                const Vector3 n = axes[a] * sign;
                const Vector3& s = axes[(a + 1) % 3];
                const Vector3& r = axes[(a + 2) % 3];
                const Vector3 c = centre + n;
                const Vector3 p[4] = {c - s - r, c + s - r, c + s + r, c - s + r};
                Face(p, t, n);
            }
    }
    void Append(const Geometry& o) {
        const int base = static_cast<int>(v.size());
        v.insert(v.end(), o.v.begin(), o.v.end());
        uv.insert(uv.end(), o.uv.begin(), o.uv.end());
        for (int i : o.tris) tris.push_back(base + i);
    }
    int triangleCount() const { return static_cast<int>(tris.size() / 3); }
};


// A drawn object from runs of geometry, each with its material; empty runs are left out.
Json DrawnObject(const std::string& name, const std::vector<std::pair<const Geometry*, const char*>>& runs,
                 bool castShadows) {
    Geometry all;
    Json materials = Json::array(), counts = Json::array();
    for (const auto& [g, material] : runs) {
        if (g->tris.empty()) continue;
        all.Append(*g);
        materials.push_back(std::string("Materials/Track/") + material);
        counts.push_back(g->triangleCount());
    }
    Json vs = Json::array(), uv = Json::array();
    for (const Vector3& p : all.v) vs.push_back(Vec(p));
    for (const Vector2& t : all.uv) uv.push_back(Json::array({Round3(t.x), Round3(t.y)}));
    Json mesh = {{"vertices", std::move(vs)}, {"uv", std::move(uv)}, {"triangles", std::move(all.tris)}};
    if (counts.size() > 1) mesh["subMeshes"] = std::move(counts);
    return {{"name", name},
            {"components",
             Json::array({ComponentJson("MeshFilter"),
                          ComponentJson("MeshRenderer", {{"materials", std::move(materials)},
                                                         {"shadowCastingMode", castShadows ? "On" : "Off"}}),
                          ComponentJson("TrackSceneryMesh", std::move(mesh))})}};
}

uint32_t Mix(uint32_t h, uint32_t v) {
    h ^= v + 0x9e3779b9u + (h << 6) + (h >> 2);
    h *= 0x85ebca6bu;
    return h ^ (h >> 13);
}
uint32_t FloatBits(double d) {
    const float f = static_cast<float>(d);
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}
// A number in [0, 1) for one candidate place and one question about it.
float Unit(uint32_t seed, int ix, int iz, uint32_t question) {
    uint32_t h = Mix(Mix(Mix(seed, static_cast<uint32_t>(ix)), static_cast<uint32_t>(iz)), question);
    h = Mix(h, 0x27d4eb2fu);
    return static_cast<float>(h >> 8) / 16777216.0f;
}

// Stations every metre in a grid of cells, for "how close is the track to this point".
class NearStations {
  public:
    NearStations(const TrackLine& line, float cell) : cell_(cell) {
        step_ = std::max(1, static_cast<int>(std::lround(1.0f / line.spacing())));
        for (int k = 0; k < line.count(); k += step_) {
            const TrackStation& st = line.station(k);
            cells_[Key(Cell(st.position.x), Cell(st.position.z))].push_back(
                {st.position.x, st.position.z, line.HalfCorridor(st)});
        }
    }
    // The least gap, on the ground plane, between (x, z) and the outside of the barriers, looking as far
    // as `reach`; `reach` when nothing is that close.
    float Gap(float x, float z, float reach) const {
        float gap = reach;
        const int span = static_cast<int>(std::ceil((reach + widest_) / cell_));
        const long long cx = Cell(x), cz = Cell(z);
        for (long long dx = -span; dx <= span; ++dx)
            for (long long dz = -span; dz <= span; ++dz) {
                auto it = cells_.find(Key(cx + dx, cz + dz));
                if (it == cells_.end()) continue;
                for (const Sample& p : it->second) {
                    const float dx = p.x - x, dz = p.z - z;
                    gap = std::min(gap, std::sqrt(dx * dx + dz * dz) - p.halfCorridor);
                }
            }
        return gap;
    }
    void SetWidest(float w) { widest_ = w; }

  private:
    long long Cell(float v) const { return static_cast<long long>(std::floor(v / cell_)); }
    static long long Key(long long x, long long z) { return (x << 32) ^ (z & 0xffffffffLL); }
    float cell_;
    int step_ = 1;
    float widest_ = 0;
    struct Sample {
        float x, z, halfCorridor;
    };
    std::unordered_map<long long, std::vector<Sample>> cells_;
};

float SegmentDistance(float px, float pz, const Vector3& a, const Vector3& b) {
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float len2 = dx * dx + dz * dz;
    const float t = len2 > 0 ? std::clamp(((px - a.x) * dx + (pz - a.z) * dz) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - (a.x + t * dx), pz - (a.z + t * dz));
}

}  // namespace

std::vector<std::pair<int, int>> KerbRuns(const TrackLine& line, const std::vector<float>& bends) {
    const int n = line.count();
    auto bend = [&](int k) { return bends[static_cast<size_t>(((k % n) + n) % n)]; };
    int first = 0;
    while (first < n && bend(first) > kKerbStay) ++first;
    if (first == n) return {{0, n}};  // a loop that bends all the way round
    std::vector<std::pair<int, int>> runs;
    for (int k = first; k < first + n;) {
        if (bend(k) <= kKerbEnter) {
            ++k;
            continue;
        }
        int from = k;
        while (from > first && bend(from - 1) > kKerbStay) --from;
        int to = k;
        while (to < first + n && bend(to) > kKerbStay) ++to;
        runs.push_back({from, to});
        k = to;
    }
    const float ds = line.spacing();
    const int join = static_cast<int>(std::lround(kKerbJoin / ds)),
              lead = static_cast<int>(std::lround(kKerbLead / ds));
    std::vector<std::pair<int, int>> merged;
    for (const auto& r : runs) {
        if (!merged.empty() && r.first - merged.back().second < join)
            merged.back().second = r.second;
        else
            merged.push_back(r);
    }
    if (merged.size() > 1 && merged.front().first + n - merged.back().second < join) {
        merged.front().first = merged.back().first - n;
        merged.pop_back();
    }
    std::vector<std::pair<int, int>> out;
    for (auto r : merged) {
        if (static_cast<float>(r.second - r.first) * ds < kKerbShortest) continue;
        out.push_back({r.first - lead, std::min(r.second + lead, r.first - lead + n)});
    }
    return out;
}

namespace {

// The start line: two rows of squares across the road.
void AddStartLine(const TrackLine& line, Json& children) {
    constexpr float kSquare = 0.6f;  ///< m
    Geometry g;
    const TrackStation a = line.At(line.length() - kSquare), b = line.At(kSquare);
    const float half = std::max(a.width, b.width) * 0.5f, lift = kLineLift * 1.2f;
    const int ia = g.Add(a.SurfacePoint(-half) + a.normal() * lift, Vector2(-half / kSquare, 0));
    g.Add(a.SurfacePoint(half) + a.normal() * lift, Vector2(half / kSquare, 0));
    const int ib = g.Add(b.SurfacePoint(-half) + b.normal() * lift, Vector2(-half / kSquare, 1));
    g.Add(b.SurfacePoint(half) + b.normal() * lift, Vector2(half / kSquare, 1));
    g.Quad(ia, ia + 1, ib, ib + 1);
    children.push_back(DrawnObject("StartLine", {{&g, "Chequer"}}, false));
}

// Two legs outside the barriers and a beam over the road at `st`, in world space. Returns the beam's
// bottom height.
struct Portal {
    float legGap = 0.8f;      ///< m from the barriers' outside to the legs
    float legSize = 0.8f;     ///< m square
    float beamDepth = 0.8f;   ///< m along the road
    float beamHeight = 1.2f;  ///< m
    float minHeight = 6;      ///< m, the beam's bottom above the road at the least
    float overBarrier = 3;    ///< m, and above the barriers' tops
};

float BuildPortal(Geometry& frame, const TrackDefinition& def, const TrackLine& line, const TrackStation& st,
                  const SceneryLand& land, const Portal& p, float& span) {
    const Vector3 right = st.right, forward = LevelOrForward(st.forward);
    const float half = st.width * 0.5f + static_cast<float>(def.vergeWidth);
    float beam = st.position.y + p.minHeight;
    for (float side : {-1.0f, 1.0f})
        beam = std::max(
            beam, (st.SurfacePoint(side * half) + st.normal() * static_cast<float>(def.barrierHeight)).y +
                      p.overBarrier);
    const float out = line.HalfCorridor(st) + p.legGap + p.legSize * 0.5f;
    span = 2 * out;
    for (float side : {-1.0f, 1.0f}) {
        const Vector3 foot = st.position + right * (side * out);
        const float ground =
            std::min(land.height ? land.height(foot.x, foot.z) : foot.y, st.position.y) - 0.6f;
        const float top = beam + p.beamHeight;
        frame.Box(Vector3(foot.x, (ground + top) * 0.5f, foot.z), right, Vector3::up, forward,
                  Vector3(p.legSize * 0.5f, (top - ground) * 0.5f, p.legSize * 0.5f));
    }
    frame.Box(Vector3(st.position.x, beam + p.beamHeight * 0.5f, st.position.z), right, Vector3::up, forward,
              Vector3(out + p.legSize * 0.5f, p.beamHeight * 0.5f, p.beamDepth * 0.5f));
    return beam;
}

void AddGantry(const TrackDefinition& def, const TrackLine& line, const SceneryLand& land, Json& children) {
    const TrackStation st = line.At(0);
    Geometry frame, banner;
    Portal p;
    p.beamHeight = 1.6f;
    p.minHeight = 6.5f;
    p.legSize = 1.0f;
    float span = 0;
    const float beam = BuildPortal(frame, def, line, st, land, p, span);
    // A chequered banner on both faces of the beam, standing just proud of it.
    const Vector3 right = st.right, forward = LevelOrForward(st.forward);
    const float rows = 2, square = p.beamHeight / rows;
    const float halfSpan = span * 0.5f - p.legSize * 0.5f;
    for (float face : {-1.0f, 1.0f}) {
        const Vector3 c =
            Vector3(st.position.x, beam, st.position.z) + forward * (face * (p.beamDepth * 0.5f + 0.02f));
        const Vector3 q[4] = {c - right * halfSpan, c + right * halfSpan,
                              c + right * halfSpan + Vector3::up * p.beamHeight,
                              c - right * halfSpan + Vector3::up * p.beamHeight};
        const Vector2 t[4] = {Vector2(0, 0), Vector2(span / square, 0), Vector2(span / square, rows / 2),
                              Vector2(0, rows / 2)};
        banner.Face(q, t, forward * face);
    }
    children.push_back(DrawnObject("Gantry", {{&frame, "Gantry"}, {&banner, "Chequer"}}, true));
}

// Trees and rocks on a jittered grid over the land, off the road and the barriers, thicker away from them.
void AddWoods(const TrackLine& line, const SceneryLand& land, const std::vector<ScenerySightLine>& sightLines,
              uint32_t seed, Json& children, TrackSceneryInfo& info) {
    if (!land.height || land.sizeX <= 0 || land.sizeZ <= 0) return;
    float widest = 0;
    for (const TrackStation& st : line.stations()) widest = std::max(widest, line.HalfCorridor(st));
    NearStations near(line, 16);
    near.SetWidest(widest);
    const float area = land.sizeX * land.sizeZ;
    const float cell = std::max(kTreeSpacing, std::sqrt(area / kMaxCandidates));
    const int nx = static_cast<int>(land.sizeX / cell), nz = static_cast<int>(land.sizeZ / cell);
    const float lookOut = kSceneryClearance + kThinOut + 10;
    const float patchSide = std::max(kPatch, std::sqrt(area / kMostPatches));
    struct Patch {
        std::vector<float> trees, rocks;
    };
    std::map<std::pair<int, int>, Patch> patches;
    const float noiseX = static_cast<float>(seed % 997), noiseZ = static_cast<float>((seed / 997) % 991);
    for (int iz = 0; iz < nz; ++iz)
        for (int ix = 0; ix < nx; ++ix) {
            const float x = land.x0 + cell * (static_cast<float>(ix) + 0.1f + 0.8f * Unit(seed, ix, iz, 1));
            const float z = land.z0 + cell * (static_cast<float>(iz) + 0.1f + 0.8f * Unit(seed, ix, iz, 2));
            if (x < land.x0 + 2 || z < land.z0 + 2 || x > land.x0 + land.sizeX - 2 ||
                z > land.z0 + land.sizeZ - 2)
                continue;
            // Woods and clearings from slow noise; a place the thickest wood would leave empty is left
            // before asking how far the track is.
            const float woods = Mathf::PerlinNoise(x * 0.011f + noiseX, z * 0.011f + noiseZ);
            const float cover = std::clamp((woods - 0.3f) / 0.3f, 0.12f, 1.0f);
            const float dice = Unit(seed, ix, iz, 5);
            if (dice >= 0.95f * cover) continue;
            const float gap = near.Gap(x, z, lookOut);
            // Rocks keep closer to the track than the woods do.
            const bool rock = Unit(seed, ix, iz, 3) < (gap < 20 ? 0.35f : 0.08f);
            const float size =
                rock ? 0.7f + 1.6f * Unit(seed, ix, iz, 4) : 5.5f + 6.0f * Unit(seed, ix, iz, 4);
            const float reach = rock ? TrackProps::RockReach(size) : TrackProps::TreeReach(size);
            // A tenth of a metre for the stations being sampled every metre rather than everywhere.
            if (gap < kSceneryClearance + reach + 0.1f) continue;
            // Thickening away from the track.
            const float away = std::clamp((gap - kSceneryClearance - reach) / kThinOut, 0.0f, 1.0f);
            const float density = (0.1f + 0.85f * away) * cover;
            if (dice >= density) continue;
            bool inSight = false;
            for (const ScenerySightLine& s : sightLines)
                inSight = inSight || SegmentDistance(x, z, s.from, s.to) < kSightClearance + reach;
            if (inSight) continue;
            const float turn = std::round(360 * Unit(seed, ix, iz, 6));
            const int px = static_cast<int>(std::floor((x - land.x0) / patchSide));
            const int pz = static_cast<int>(std::floor((z - land.z0) / patchSide));
            const float ground = land.height(x, z);
            // Rocks sit a little into the ground so no edge of theirs hangs over a slope.
            const float y = rock ? ground - 0.12f * size : ground;
            std::vector<float>& list = rock ? patches[{px, pz}].rocks : patches[{px, pz}].trees;
            // Placed relative to the patch's corner (its object's position).
            const float cx = land.x0 + patchSide * static_cast<float>(px),
                        cz = land.z0 + patchSide * static_cast<float>(pz);
            list.insert(list.end(), {Round3(x - cx), Round3(y), Round3(z - cz), Round3(size), turn});
            ++(rock ? info.rocks : info.trees);
        }
    for (auto& [key, patch] : patches) {
        const Vector3 corner(land.x0 + patchSide * static_cast<float>(key.first), 0,
                             land.z0 + patchSide * static_cast<float>(key.second));
        children.push_back(
            {{"name", "Woods " + std::to_string(key.first + 1) + "-" + std::to_string(key.second + 1)},
             {"position", Vec(corner)},
             {"components",
              Json::array(
                  {ComponentJson("MeshFilter"),
                   ComponentJson("MeshRenderer", {{"materials", Json::array({"Materials/Track/Scenery"})}}),
                   ComponentJson("TrackProps",
                                 {{"trees", std::move(patch.trees)}, {"rocks", std::move(patch.rocks)}})})}});
        ++info.propPatches;
    }
}

Json Colour(float r, float g, float b) {
    return Json::array({r, g, b, 1});
}

}  // namespace

uint32_t ScenerySeed(const TrackDefinition& def) {
    uint32_t h = 0x811c9dc5u;
    for (char c : def.name) h = Mix(h, static_cast<uint8_t>(c));
    for (const TrackPoint& p : def.points)
        h = Mix(Mix(Mix(h, FloatBits(p.x)), FloatBits(p.z)), FloatBits(p.elevation));
    return h;
}

Json BuildTrackScenery(const TrackDefinition& def, const TrackLine& line, const SceneryLand& land,
                       const std::vector<ScenerySightLine>& sightLines, TrackSceneryInfo& info) {
    info = TrackSceneryInfo{};
    const uint32_t seed = ScenerySeed(def);
    Json children = Json::array();
    AddStartLine(line, children);
    AddGantry(def, line, land, children);
    AddWoods(line, land, sightLines, seed, children, info);

    // The sun comes over the shoulder of a driver on the grid, high enough for short shadows.
    const Vector3 start = LevelOrForward(line.station(0).forward);
    const float startYaw = std::atan2(start.x, start.z) * Mathf::Rad2Deg;
    const float yaw = std::fmod(startYaw + 35 + 360, 360.0f);
    // Fog that swallows the far side of the land, but not the road ahead.
    const float extent = std::max(land.sizeX, land.sizeZ);
    const float sight = std::clamp(0.8f * extent, 450.0f, 1600.0f);  ///< m where the fog is nine tenths thick
    const float density = std::sqrt(std::log(10.0f)) / sight;
    Json objects = Json::array();
    objects.push_back({{"name", "Scenery"}, {"children", std::move(children)}});
    objects.push_back(
        {{"name", "Sun"},
         {"rotation", Json::array({50, Round3(yaw), 0})},
         {"components", Json::array({ComponentJson("Light", {{"type", "Directional"},
                                                             {"color", Colour(1.0f, 0.96f, 0.88f)},
                                                             {"intensity", 1.1f},
                                                             {"shadows", "Soft"},
                                                             {"shadowStrength", 0.65f}})})}});
    objects.push_back({{"name", "Sky"},
                       {"components", Json::array({ComponentJson(
                                          "RenderSettings", {{"ambientLight", Colour(0.50f, 0.53f, 0.58f)},
                                                             {"fog", true},
                                                             {"fogMode", "ExponentialSquared"},
                                                             {"fogColor", Colour(0.76f, 0.85f, 0.94f)},
                                                             {"fogDensity", density},
                                                             {"skyZenithColor", Colour(0.24f, 0.50f, 0.89f)},
                                                             {"skyHorizonColor", Colour(0.78f, 0.87f, 0.96f)},
                                                             {"groundColor", Colour(0.38f, 0.47f, 0.33f)},
                                                             {"shadowDistance", 150}})})}});
    return objects;
}

Json BuildTrackArch(const TrackDefinition& def, const TrackLine& line, const TrackStation& st,
                    const SceneryLand& land, const Vector3& parentPosition, const Quaternion& parentRotation,
                    const char* material) {
    Geometry frame;
    Portal p;
    p.beamHeight = 0.9f;
    p.legSize = 0.6f;
    p.beamDepth = 0.6f;
    p.minHeight = 5.5f;
    p.overBarrier = 2.5f;
    float span = 0;
    BuildPortal(frame, def, line, st, land, p, span);
    // Into the trigger's own frame, so the arch rides along as its child.
    const Quaternion back = Quaternion::Inverse(parentRotation);
    for (Vector3& v : frame.v) v = back * (v - parentPosition);
    return DrawnObject("Arch", {{&frame, material}}, true);
}

}  // namespace nl
