#include "content/track_builder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

#include "content/track_scenery.h"
#include "platform/scene/type_info.h"

#include "content/scene_json.h"

namespace nl {

namespace {

using Json = nlohmann::json;

constexpr float kMph = 2.237f;        // displayed speeds: m/s × 2.237
constexpr float kTriggerHeight = 4;   ///< m
constexpr float kNodeLift = 0.5f;     ///< m, path nodes above the road (respawned cars drop onto it)
constexpr float kGridLift = 0.3f;     ///< m
constexpr float kGridFirst = 6;       ///< m from the line to the pole position
constexpr float kGridGap = 5;         ///< m between consecutive (staggered) grid places
constexpr float kTerrainDrop = 0.4f;  ///< m the terrain stays below the lowest point of the road
constexpr float kCameraHeight = 8;    ///< m above the road
constexpr const char* kTriggerLayer = "IgnoreRaycast";

using scene_json::ComponentJson;
using scene_json::Round3;
using scene_json::Vec;

Json Rot(const Quaternion& q) {
    return Json::array({q.x, q.y, q.z, q.w});
}
Json RefJson(const std::string& id) {
    return Json{{"ref", id}};
}
Vector3 Level(const Vector3& v) {
    return Vector3(v.x, 0, v.z).normalized();
}


Json Place(const std::string& name, const Vector3& position, const Quaternion& rotation) {
    return Json{{"name", name}, {"position", Vec(position)}, {"rotation", Rot(rotation)}};
}

// A trigger box standing on the road at `st`, across the whole width between the barriers.
Json TriggerBox(const std::string& name, const char* tag, const TrackStation& st, float across, float along,
                Json extra = Json::array()) {
    Json o = Place(name, st.position + st.normal() * (kTriggerHeight * 0.5f - 0.5f), st.rotation());
    if (tag) o["tag"] = tag;
    o["layer"] = kTriggerLayer;
    Json comps = Json::array({ComponentJson(
        "BoxCollider",
        {{"isTrigger", true}, {"size", Json::array({Round3(across), kTriggerHeight, Round3(along)})}})});
    for (auto& c : extra) comps.push_back(std::move(c));
    o["components"] = std::move(comps);
    return o;
}

struct MeshBuilder {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    int Add(const Vector3& v) {
        vertices.push_back(v);
        return static_cast<int>(vertices.size()) - 1;
    }
    // The strip between two stations: (a0, a1) across the first, (b0, b1) across the next, in the same order.
    void Quad(int a0, int a1, int b0, int b1) { triangles.insert(triangles.end(), {a0, b0, a1, a1, b0, b1}); }
    int triangleCount() const { return static_cast<int>(triangles.size() / 3); }
    Json Collider(const char* material) const {
        Json vs = Json::array();
        for (const Vector3& v : vertices) vs.push_back(Vec(v));
        Json fields = {{"vertices", std::move(vs)}, {"triangles", triangles}};
        if (material) fields["sharedMaterial"] = material;
        return ComponentJson("MeshCollider", std::move(fields));
    }
};

// Stations where the road's mesh has a cross-section: every few degrees of turn, every change of width,
// banking or grade, and at most 8 m apart; always where a surface begins.
std::vector<int> MeshStations(const TrackLine& line) {
    std::vector<int> out = {0};
    const int n = line.count();
    for (int k = 1; k < n; ++k) {
        const TrackStation& a = line.station(out.back());
        const TrackStation& b = line.station(k);
        const bool surfaceStarts = b.surface != line.station(k - 1).surface;
        const bool cut = surfaceStarts || b.s - a.s >= 8 ||
                         Vector3::Angle(Level(a.forward), Level(b.forward)) >= 4 ||
                         std::fabs(b.width - a.width) >= 0.3f || std::fabs(b.bank - a.bank) >= 1 ||
                         std::fabs(b.forward.y - a.forward.y) >= 0.01f;
        if (cut) out.push_back(k);
    }
    // No sliver before the loop closes, unless a surface begins there.
    if (out.size() > 2 && line.length() - line.station(out.back()).s < 1.0f &&
        line.station(out.back()).surface == line.station(out.back() - 1).surface)
        out.pop_back();
    return out;
}

// Stations every couple of metres in a grid of cells, for "what is near this point" on the ground.
class StationGrid {
  public:
    StationGrid(const TrackLine& line, float cell) : line_(line), cell_(cell) {
        step_ = std::max(1, static_cast<int>(std::lround(2.0f / line.spacing())));
        for (int k = 0; k < line.count(); k += step_)
            cells_[Key(Cx(line.station(k).position.x), Cz(line.station(k).position.z))].push_back(k);
    }
    // Calls f(station index, horizontal distance) for sampled stations within `radius` of (x, z).
    template <class F>
    void Near(float x, float z, float radius, F&& f) const {
        const int reach = static_cast<int>(std::ceil(radius / cell_));
        const long long cx = Cx(x), cz = Cz(z);
        for (long long dx = -reach; dx <= reach; ++dx)
            for (long long dz = -reach; dz <= reach; ++dz) {
                auto it = cells_.find(Key(cx + dx, cz + dz));
                if (it == cells_.end()) continue;
                for (int k : it->second) {
                    const Vector3& p = line_.station(k).position;
                    const float d = std::hypot(p.x - x, p.z - z);
                    if (d <= radius) f(k, d);
                }
            }
    }
    int step() const { return step_; }

  private:
    long long Cx(float x) const { return static_cast<long long>(std::floor(x / cell_)); }
    long long Cz(float z) const { return static_cast<long long>(std::floor(z / cell_)); }
    static long long Key(long long x, long long z) { return (x << 32) ^ (z & 0xffffffffLL); }
    const TrackLine& line_;
    float cell_;
    int step_ = 1;
    std::unordered_map<long long, std::vector<int>> cells_;
};

// Seconds the design car needs from `from` to `to` (forwards round the loop), at the profile's speeds or
// from a standing start.
float SectionTime(const TrackLine& line, const std::vector<float>& profile, float from, float to,
                  const DesignCar& car, bool standingStart) {
    float length = std::fmod(to - from, line.length());
    if (length < 0) length += line.length();
    const float ds = line.spacing();
    float t = 0, v = 0;
    const int steps = static_cast<int>(std::ceil(length / ds));
    for (int i = 0; i < steps; ++i) {
        float s = from + i * ds;
        int k = static_cast<int>(std::floor(s / ds));
        float limit = profile[static_cast<size_t>(((k % line.count()) + line.count()) % line.count())];
        v = standingStart ? std::min(limit, std::sqrt(v * v + 2 * car.acceleration * ds)) : limit;
        t += ds / std::max(v, 3.0f);
    }
    return t;
}

// The land round the road: heights on a grid, just under the road (and its verges and barriers) wherever
// the road is, and blending out from its height into the country round it. Where the road passes over
// itself the land follows the lower pass.
struct TerrainGrid {
    float x0 = 0, z0 = 0, sizeX = 0, sizeZ = 0;
    int n = 0;             // heights per side
    std::vector<float> h;  // world heights, row-major [z][x]

    float cellX() const { return sizeX / static_cast<float>(n - 1); }
    float cellZ() const { return sizeZ / static_cast<float>(n - 1); }
    // Bilinear between the grid's heights; clamped at the edges.
    float Height(float x, float z) const {
        const float fx = std::clamp((x - x0) / cellX(), 0.0f, static_cast<float>(n - 1));
        const float fz = std::clamp((z - z0) / cellZ(), 0.0f, static_cast<float>(n - 1));
        const int ix = std::min(static_cast<int>(fx), n - 2), iz = std::min(static_cast<int>(fz), n - 2);
        const float tx = fx - static_cast<float>(ix), tz = fz - static_cast<float>(iz);
        auto at = [&](int x, int z) {
            return h[static_cast<size_t>(z) * static_cast<size_t>(n) + static_cast<size_t>(x)];
        };
        return (at(ix, iz) * (1 - tx) + at(ix + 1, iz) * tx) * (1 - tz) +
               (at(ix, iz + 1) * (1 - tx) + at(ix + 1, iz + 1) * tx) * tz;
    }
};

TerrainGrid MakeTerrain(const TrackLine& line, float cellSize) {
    TerrainGrid g;
    float widest = 0;
    Vector3 lo(Mathf::Infinity, Mathf::Infinity, Mathf::Infinity), hi = -lo;
    for (const TrackStation& st : line.stations()) {
        widest = std::max(widest, line.HalfCorridor(st));
        lo = Vector3::Min(lo, st.position);
        hi = Vector3::Max(hi, st.position);
    }
    const float margin = widest + 60;
    g.x0 = lo.x - margin;
    g.z0 = lo.z - margin;
    g.sizeX = hi.x - lo.x + 2 * margin;
    g.sizeZ = hi.z - lo.z + 2 * margin;
    g.n = std::clamp(static_cast<int>(std::ceil(std::max(g.sizeX, g.sizeZ) / std::max(cellSize, 1.0f))) + 1,
                     33, 257);
    const float cx = g.cellX(), cz = g.cellZ();
    // A grid point this close outside a corridor still takes the road's height, so that no point of the
    // land between grid points rises into the corridor.
    const float edge = 1.5f * std::hypot(cx, cz) + 1.0f;
    const float blend = 20;  ///< m, how far the road's height reaches into the land
    StationGrid near(line, 32);
    auto lowest = [&](int k) {  // the road's lowest point across its corridor, less the drop
        const TrackStation& st = line.station(k);
        return st.position.y - line.HalfCorridor(st) * std::sin(std::fabs(st.bank) * Mathf::Deg2Rad) -
               kTerrainDrop;
    };
    double mean = 0;
    int samples = 0;
    for (int k = 0; k < line.count(); k += near.step(), ++samples) mean += lowest(k);
    const float base = static_cast<float>(mean / std::max(samples, 1));
    g.h.resize(static_cast<size_t>(g.n) * static_cast<size_t>(g.n));
    for (int iz = 0; iz < g.n; ++iz)
        for (int ix = 0; ix < g.n; ++ix) {
            const float x = g.x0 + cx * static_cast<float>(ix), z = g.z0 + cz * static_cast<float>(iz);
            float under = Mathf::Infinity;
            double sum = 0.01 * base, weight = 0.01;
            near.Near(x, z, widest + edge + 2 * blend, [&](int k, float d) {
                const float y = lowest(k);
                if (d < line.HalfCorridor(line.station(k)) + edge) under = std::min(under, y);
                const double w = std::exp(-(d / blend) * (d / blend));
                sum += w * y;
                weight += w;
            });
            g.h[static_cast<size_t>(iz) * static_cast<size_t>(g.n) + static_cast<size_t>(ix)] =
                std::isfinite(under) ? under : static_cast<float>(sum / weight);
        }
    return g;
}

// The terrain object: the heights, and the paint (grass everywhere, asphalt under the asphalt road).
Json TerrainJson(const TerrainGrid& g, const TrackLine& line) {
    const auto [minIt, maxIt] = std::minmax_element(g.h.begin(), g.h.end());
    const float minH = *minIt - 1, range = std::max(*maxIt - minH + 1, 1.0f);
    Json heights = Json::array();
    for (float v : g.h) heights.push_back(std::round((v - minH) / range * 100000.0f) / 100000.0f);
    float widest = 0;
    for (const TrackStation& st : line.stations()) widest = std::max(widest, st.width * 0.5f);
    StationGrid near(line, 32);
    const int a = std::clamp(g.n - 1, 16, 128);
    const float ax = g.sizeX / static_cast<float>(a), az = g.sizeZ / static_cast<float>(a);
    const int asphalt = static_cast<int>(FindTrackSurface("Asphalt") - TrackSurfaces().data());
    Json alpha = Json::array();
    for (int iz = 0; iz < a; ++iz)
        for (int ix = 0; ix < a; ++ix) {
            const float x = g.x0 + ax * (static_cast<float>(ix) + 0.5f),
                        z = g.z0 + az * (static_cast<float>(iz) + 0.5f);
            bool road = false;
            near.Near(x, z, widest + 2, [&](int k, float d) {
                const TrackStation& st = line.station(k);
                road = road || (st.surface == asphalt && d < st.width * 0.5f + 1);
            });
            alpha.push_back(road ? 0 : 1);
            alpha.push_back(road ? 1 : 0);
        }
    Json data = {
        {"size", Json::array({Round3(g.sizeX), Round3(range), Round3(g.sizeZ)})},
        {"heightmapResolution", g.n},
        {"heights", std::move(heights)},
        {"alphamapWidth", a},
        {"alphamapHeight", a},
        {"terrainLayers", Json::array({{{"name", "Grass"}, {"diffuseTexture", "Textures/Grass"}},
                                       {{"name", "Asphalt"}, {"diffuseTexture", "Textures/Asphalt"}}})},
        {"alphamaps", std::move(alpha)}};
    return {{"name", "Terrain"},
            {"layer", "Ground"},
            {"position", Vec(Vector3(g.x0, minH, g.z0))},
            {"components", Json::array({ComponentJson("Terrain", {{"terrainData", std::move(data)}}),
                                        ComponentJson("TerrainCollider")})}};
}

// Curvature averaged over 8 m either side: the spline's curvature ripples a little between its control
// points, and a bend should read as one bend.
std::vector<float> SmoothBends(const TrackLine& line) {
    const int n = line.count();
    const int w = std::max(1, static_cast<int>(std::lround(8 / line.spacing())));
    std::vector<float> out(static_cast<size_t>(n));
    double sum = 0;
    for (int d = -w; d <= w; ++d) sum += std::fabs(line.station(d).curvature);
    for (int k = 0; k < n; ++k) {
        out[static_cast<size_t>(k)] = static_cast<float>(sum / (2 * w + 1));
        sum += std::fabs(line.station(k + w + 1).curvature) - std::fabs(line.station(k - w).curvature);
    }
    return out;
}

struct Zone {
    float from, to;  // distances along the loop; `to` may pass the loop's length
    float speed;     ///< m/s
};

}  // namespace

bool BuildTrackScene(const TrackDefinition& def, Json& scene, std::string* error,
                     const TrackBuildOptions& options, TrackBuildInfo* info) {
    TrackLine line;
    if (!line.Build(def, error)) return false;
    TrackBuildInfo local;
    TrackBuildInfo& out = info ? *info : local;
    out = TrackBuildInfo{};
    const float L = line.length();
    out.length = L;
    const float verge = static_cast<float>(def.vergeWidth);
    const std::vector<float> profile = line.SpeedProfile(options.car);
    const std::vector<float> bends = SmoothBends(line);
    auto across = [&](const TrackStation& st) { return st.width + 2 * verge; };  // barrier to barrier

    Json objects = Json::array();

    // ---- the road, its verges and barriers -----------------------------------------------------------
    const std::vector<int> cuts = MeshStations(line);
    out.meshStations = static_cast<int>(cuts.size());
    // The strips come in pieces of a few dozen cross-sections, so a wheel's ray only walks the triangles
    // of the piece under it rather than the whole lap's.
    struct Strip {
        MeshBuilder mesh;
        std::map<int, int> first;  // station -> its first vertex
    };
    enum Kind { kRoad, kVerge, kBarrier };
    constexpr int kPieceSections = 24;
    std::map<std::pair<int, int>, Strip> roads;  // by (surface, piece)
    std::map<int, Strip> verges, barriers;       // by piece
    const float wall = TrackLine::kBarrierThickness;
    const float height = static_cast<float>(def.barrierHeight);
    auto section = [&](Strip& strip, int k, Kind kind) {
        auto it = strip.first.find(k);
        if (it != strip.first.end()) return it->second;
        const TrackStation& st = line.station(k);
        const float half = st.width * 0.5f;
        const int base = static_cast<int>(strip.mesh.vertices.size());
        if (kind == kRoad) {
            strip.mesh.Add(st.SurfacePoint(-half));
            strip.mesh.Add(st.SurfacePoint(half));
        } else if (kind == kVerge) {
            strip.mesh.Add(st.SurfacePoint(-half - verge));
            strip.mesh.Add(st.SurfacePoint(-half));
            strip.mesh.Add(st.SurfacePoint(half));
            strip.mesh.Add(st.SurfacePoint(half + verge));
        } else {
            const Vector3 up = st.normal();
            for (float side : {-1.0f, 1.0f}) {  // inner foot, inner top, outer top, outer foot
                const Vector3 inner = st.SurfacePoint(side * (half + verge));
                const Vector3 outer = st.SurfacePoint(side * (half + verge + wall));
                strip.mesh.Add(inner - up * 0.5f);
                strip.mesh.Add(inner + up * height);
                strip.mesh.Add(outer + up * height);
                strip.mesh.Add(outer - up * 0.5f);
            }
        }
        strip.first.emplace(k, base);
        return base;
    };
    for (size_t i = 0; i < cuts.size(); ++i) {
        const int a = cuts[i], b = cuts[(i + 1) % cuts.size()];
        const int piece = static_cast<int>(i) / kPieceSections;
        Strip& road = roads[{line.station(a).surface, piece}];
        const int ra = section(road, a, kRoad), rb = section(road, b, kRoad);
        road.mesh.Quad(ra, ra + 1, rb, rb + 1);
        if (verge > 0.05f) {
            Strip& v = verges[piece];
            const int va = section(v, a, kVerge), vb = section(v, b, kVerge);
            v.mesh.Quad(va, va + 1, vb, vb + 1);
            v.mesh.Quad(va + 2, va + 3, vb + 2, vb + 3);
        }
        Strip& w = barriers[piece];
        const int ba = section(w, a, kBarrier), bb = section(w, b, kBarrier);
        for (int side = 0; side < 2; ++side)
            for (int f = 0; f < 3; ++f)
                w.mesh.Quad(ba + side * 4 + f, ba + side * 4 + f + 1, bb + side * 4 + f,
                            bb + side * 4 + f + 1);
    }

    // Pieces are drawn a few at a time: the first of a group carries the drawing and merges the others'
    // colliders into its mesh, so a lap is a few dozen draws that are still culled by stretches of road.
    // The material is Materials/Track/<material>; `paint` is the second material, for the lines or kerbs.
    constexpr size_t kDrawPieces = 4;
    auto drawGroup = [&](Json& pieces, size_t first, size_t count, const std::string& idPrefix,
                         const std::string& material, Json fields, const char* paint, bool shadows) {
        if (!options.renderMeshes) return;
        Json also = Json::array();
        for (size_t k = first + 1; k < first + count && k < pieces.size(); ++k) {
            const std::string id = idPrefix + std::to_string(k + 1);
            pieces[k]["id"] = id;
            also.push_back(RefJson(id));
        }
        if (!also.empty()) fields["alsoDraw"] = std::move(also);
        Json materials = Json::array({"Materials/Track/" + material});
        if (paint) materials.push_back(std::string("Materials/Track/") + paint);
        Json& o = pieces[first]["components"];
        o.push_back(ComponentJson("MeshFilter"));
        o.push_back(ComponentJson("MeshRenderer", {{"materials", std::move(materials)},
                                                   {"shadowCastingMode", shadows ? "On" : "Off"}}));
        o.push_back(ComponentJson("TrackRoadMesh", std::move(fields)));
    };
    Json trackChildren = Json::array();
    Json roadPieces = Json::array();
    std::vector<int> usedSurfaces;
    const int asphalt = static_cast<int>(FindTrackSurface("Asphalt") - TrackSurfaces().data());
    const bool paint = options.scenery;
    {
        std::map<int, Json> bySurface;
        for (auto& [key, strip] : roads) {
            const TrackSurface& surface = TrackSurfaces()[static_cast<size_t>(key.first)];
            Json& list = bySurface[key.first];
            if (list.is_null()) list = Json::array();
            list.push_back(
                {{"name", std::string("Road ") + surface.name + " " + std::to_string(list.size() + 1)},
                 {"layer", "Ground"},
                 {"components", Json::array({strip.mesh.Collider(surface.physicMaterial)})}});
            out.roadTriangles += strip.mesh.triangleCount();
            if (std::find(usedSurfaces.begin(), usedSurfaces.end(), key.first) == usedSurfaces.end())
                usedSurfaces.push_back(key.first);
        }
        for (auto& [surfaceIndex, list] : bySurface) {
            const TrackSurface& surface = TrackSurfaces()[static_cast<size_t>(surfaceIndex)];
            const bool lines = paint && surfaceIndex == asphalt;
            for (size_t k = 0; k < list.size(); k += kDrawPieces)
                drawGroup(list, k, kDrawPieces, std::string("road") + surface.name,
                          std::string("Road") + surface.name,
                          lines ? Json{{"edgeLines", true}} : Json::object(), lines ? "Markings" : nullptr,
                          false);
            for (Json& o : list) roadPieces.push_back(std::move(o));
        }
    }
    trackChildren.push_back({{"name", "Road"}, {"children", std::move(roadPieces)}});
    const TrackSurface* vergeSurface = FindTrackSurface(def.vergeSurface);
    if (!vergeSurface) vergeSurface = &TrackSurfaces().back();
    Json vergePieces = Json::array(), barrierPieces = Json::array();
    // Kerbs on the bends of asphalt road, painted by the verge pieces along the road's edges.
    std::vector<char> kerbed(static_cast<size_t>(line.count()), 0);
    if (paint) {
        const std::vector<std::pair<int, int>> runs = KerbRuns(line, bends);
        out.scenery.kerbRuns = static_cast<int>(runs.size());
        for (const auto& [from, to] : runs)
            for (int k = from; k < to; ++k)
                kerbed[static_cast<size_t>(((k % line.count()) + line.count()) % line.count())] = 1;
    }
    // Where a piece starts along the lap: the station of its first cross-section (the last piece also
    // holds the start line's, at its far end).
    auto along = [&](int piece) {
        return Round3(
            line.station(cuts[std::min(cuts.size() - 1, static_cast<size_t>(piece * kPieceSections))]).s);
    };
    for (auto& [piece, strip] : verges) {
        vergePieces.push_back(
            {{"name", "Verges " + std::to_string(piece + 1)},
             {"layer", "Ground"},
             {"components", Json::array({strip.mesh.Collider(vergeSurface->physicMaterial)})}});
        out.vergeTriangles += strip.mesh.triangleCount();
    }
    for (size_t first = 0; first < vergePieces.size(); first += kDrawPieces) {
        // Kerbed strips of the group, counted across its pieces (each a run of cross-section pairs).
        Json kerbs = Json::array();
        const size_t from = first * kPieceSections;
        for (size_t i = from; i < std::min(cuts.size(), (first + kDrawPieces) * kPieceSections); ++i) {
            // A strip is kerbed when its middle is in a kerbed bend.
            const int a = cuts[i], b = i + 1 < cuts.size() ? cuts[i + 1] : line.count();
            const int middle = ((a + b) / 2) % line.count();
            const bool on = kerbed[static_cast<size_t>(middle)] && line.station(a).surface == asphalt;
            const int j = static_cast<int>(i - from);
            if (on && (kerbs.empty() || kerbs.back().get<int>() != j))
                kerbs.push_back(j), kerbs.push_back(j + 1);
            else if (on)
                kerbs.back() = j + 1;
        }
        Json fields = {{"along", along(static_cast<int>(first))}};
        const bool kerbed = !kerbs.empty();
        if (kerbed) fields["kerbs"] = std::move(kerbs);
        drawGroup(vergePieces, first, kDrawPieces, "verge", std::string("Verge") + vergeSurface->name,
                  std::move(fields), kerbed ? "Kerb" : nullptr, false);
    }
    if (!verges.empty()) {
        trackChildren.push_back({{"name", "Verges"}, {"children", std::move(vergePieces)}});
        const int v = static_cast<int>(vergeSurface - TrackSurfaces().data());
        if (std::find(usedSurfaces.begin(), usedSurfaces.end(), v) == usedSurfaces.end())
            usedSurfaces.push_back(v);
    }
    // Both walls of a track take one of two liveries, as its seed falls.
    const std::string barrierMaterial = ScenerySeed(def) % 2 ? "BarrierRed" : "BarrierBlue";
    for (auto& [piece, strip] : barriers) {
        barrierPieces.push_back({{"name", "Barriers " + std::to_string(piece + 1)},
                                 {"components", Json::array({strip.mesh.Collider(nullptr)})}});
        out.barrierTriangles += strip.mesh.triangleCount();
    }
    for (size_t first = 0; first < barrierPieces.size(); first += kDrawPieces)
        drawGroup(barrierPieces, first, kDrawPieces, "barrier", barrierMaterial,
                  {{"mapping", "Wall"}, {"uvScale", 4}, {"along", along(static_cast<int>(first))}}, nullptr,
                  true);
    trackChildren.push_back({{"name", "Barriers"}, {"children", std::move(barrierPieces)}});

    // ---- the terrain round it all --------------------------------------------------------------------
    const TerrainGrid land = MakeTerrain(line, options.terrainCell);
    out.terrainResolution = land.n;
    const SceneryLand ground{land.x0, land.z0, land.sizeX, land.sizeZ,
                             [&land](float x, float z) { return land.Height(x, z); }};
    // An arch over the road as a child of the trigger at `st`, so it shows and hides with it.
    auto withArch = [&](Json trigger, const TrackStation& st, const char* material) {
        if (options.scenery) {
            const Vector3 at(trigger["position"][0].get<float>(), trigger["position"][1].get<float>(),
                             trigger["position"][2].get<float>());
            trigger["children"] =
                Json::array({BuildTrackArch(def, line, st, ground, at, st.rotation(), material)});
            ++out.scenery.arches;
        }
        return trigger;
    };
    trackChildren.push_back(TerrainJson(land, line));

    // ---- the surface table ---------------------------------------------------------------------------
    Json materialSurfaces = Json::array();
    std::sort(usedSurfaces.begin(), usedSurfaces.end());
    // Tyres squeal on the road and scrub through grit off it.
    constexpr const char* kSkidOnRoad = "Sounds/Vehicles/Skid_Asphalt";
    constexpr const char* kSkidOffRoad = "Sounds/Vehicles/Skid_Dirt";
    for (int s : usedSurfaces) {
        const TrackSurface& t = TrackSurfaces()[static_cast<size_t>(s)];
        const bool onRoad = t.type == SurfaceManager::SurfaceType::OnRoad;
        materialSurfaces.push_back({{"surfaceName", t.name},
                                    {"surfaceType", onRoad ? "OnRoad" : "OffRoad"},
                                    {"physicMaterial", t.physicMaterial},
                                    {"skidSound", onRoad ? kSkidOnRoad : kSkidOffRoad},
                                    {"allowSkidmark", true},
                                    {"isPenaltySurface", t.isPenaltySurface}});
    }
    Json terrainSurfaces = Json::array({{{"surfaceName", "Grass"},
                                         {"surfaceType", "OffRoad"},
                                         {"texture", "Textures/Grass"},
                                         {"skidSound", kSkidOffRoad},
                                         {"allowSkidmark", true},
                                         {"isPenaltySurface", true}},
                                        {{"surfaceName", "Asphalt"},
                                         {"surfaceType", "OnRoad"},
                                         {"texture", "Textures/Asphalt"},
                                         {"skidSound", kSkidOnRoad},
                                         {"allowSkidmark", true},
                                         {"isPenaltySurface", false}}});
    objects.push_back({{"name", "Track"},
                       {"components", Json::array({ComponentJson(
                                          "SurfaceManager", {{"terrainSurfaceTypes", terrainSurfaces},
                                                             {"physicMaterialSurface", materialSurfaces}})})},
                       {"children", std::move(trackChildren)}});
    objects.push_back({{"name", "Skidmarks"},
                       {"components", Json::array({ComponentJson(
                                          "Skidmark", {{"skidmarksMaterial", "Materials/Track/Skidmarks"}})})}});

    // ---- path nodes ----------------------------------------------------------------------------------
    // The last node stands on the start line and node 000 one spacing past it. A racer's look-ahead
    // target runs some 20 m ahead of it, so on the grid the front rows' targets are already past the
    // line: a first node on the line would never come within their reach, and they would never count a
    // lap. The last node, on the line, is passed well before the line is crossed.
    const int nodes = std::max(16, static_cast<int>(std::lround(L / std::max(options.nodeSpacing, 2.0f))));
    out.pathNodes = nodes;
    out.nodeSpacing = L / static_cast<float>(nodes);
    Json nodeObjects = Json::array(), waypoints = Json::array();
    for (int k = 0; k < nodes; ++k) {
        const TrackStation st = line.At(out.nodeSpacing * static_cast<float>(k + 1));
        char name[16];
        std::snprintf(name, sizeof name, "%03d", k);
        const std::string id = "node" + std::to_string(k);
        Json o = Place(name, st.position + st.normal() * kNodeLift, st.rotation());
        o["id"] = id;
        nodeObjects.push_back(std::move(o));
        waypoints.push_back(RefJson(id));
    }
    objects.push_back({{"id", "path"},
                       {"name", "Path"},
                       {"components", Json::array({ComponentJson(
                                          "WaypointCircuit", {{"waypointList", {{"items", waypoints}}}})})},
                       {"children", std::move(nodeObjects)}});

    // ---- grid, time-trial start, finish line ---------------------------------------------------------
    const int gridSize = def.race.gridSize;
    Json grid = Json::array();
    for (int k = 0; k < gridSize; ++k) {
        const TrackStation st = line.At(L - (kGridFirst + kGridGap * static_cast<float>(k)));
        const float lane = std::min(st.width * 0.25f, 3.5f) * (k % 2 == 0 ? 1.0f : -1.0f);
        grid.push_back(Place("Grid" + std::to_string(k + 1), st.SurfacePoint(lane) + st.normal() * kGridLift,
                             st.rotation()));
    }
    objects.push_back({{"id", "grid"},
                       {"name", "SpawnPoints"},
                       {"components", Json::array({ComponentJson("SpawnpointContainer")})},
                       {"children", std::move(grid)}});
    const float gridLength = kGridFirst + kGridGap * static_cast<float>(gridSize - 1);
    {
        const TrackStation st = line.At(L - (gridLength + 15));
        Json o = Place("TimeTrialStartPoint", st.position + st.normal() * kGridLift, st.rotation());
        o["id"] = "ttStart";
        objects.push_back(std::move(o));
    }
    {
        const TrackStation st = line.At(0);
        objects.push_back(TriggerBox("FinishLine", "FinishLine", st, across(st), 2));
    }

    // ---- checkpoints and speed traps -----------------------------------------------------------------
    Json checkpoints = Json::array();
    const int timed = def.race.checkpoints > 0 ? def.race.checkpoints
                                               : std::clamp(static_cast<int>(std::lround(L / 450)), 3, 8);
    std::vector<float> at(static_cast<size_t>(timed));
    for (int k = 0; k < timed; ++k)
        at[static_cast<size_t>(k)] = L * (static_cast<float>(k) + 0.5f) / static_cast<float>(timed);
    // Each checkpoint's time carries the racer to the next one with time to spare, reckoned for a driver
    // who takes the bends more carefully than the design car (the computer's drivers slow right down in
    // hairpins); the first leg starts from the back of the grid, standing.
    DesignCar careful = options.car;
    careful.grip *= options.clockGrip;
    const std::vector<float> carefulProfile = line.SpeedProfile(careful);
    out.initialCheckpointTime = std::ceil(
        options.clockAllowance * SectionTime(line, carefulProfile, L - gridLength, at[0], careful, true) + 3);
    for (int k = 0; k < timed; ++k) {
        const float from = at[static_cast<size_t>(k)], to = at[static_cast<size_t>((k + 1) % timed)];
        const float seconds = std::ceil(
            options.clockAllowance * SectionTime(line, carefulProfile, from, to, careful, false) + 1);
        const TrackStation st = line.At(from);
        checkpoints.push_back(withArch(
            TriggerBox("TimeCheckpoint" + std::to_string(k + 1), "CheckPoint", st, across(st), 2,
                       Json::array({ComponentJson(
                           "Checkpoint", {{"checkpointType", "TimeCheckpoint"}, {"timeToAdd", seconds}})})),
            st, "CheckpointArch"));
    }
    out.checkpoints = timed;
    {
        // Speed traps where the design car is fastest: the ends of the longest straights.
        std::vector<int> peaks;
        const int n = line.count();
        const int w = static_cast<int>(std::lround(20 / line.spacing()));
        for (int k = 0; k < n; ++k) {
            // the fastest place within 20 m, where braking begins
            bool peak = profile[static_cast<size_t>((k + 1) % n)] < profile[static_cast<size_t>(k)];
            for (int d = -w; d <= w && peak; ++d)
                if (d &&
                    profile[static_cast<size_t>(((k + d) % n + n) % n)] > profile[static_cast<size_t>(k)])
                    peak = false;
            if (peak) peaks.push_back(k);
        }
        std::stable_sort(peaks.begin(), peaks.end(), [&](int a, int b) {
            return profile[static_cast<size_t>(a)] > profile[static_cast<size_t>(b)];
        });
        std::vector<float> chosen;
        // A loop without braking anywhere has no peaks: spread the traps evenly then.
        if (peaks.empty())
            for (int k = 0; k < def.race.speedTraps; ++k)
                peaks.push_back(n * (2 * k + 1) / (2 * def.race.speedTraps));
        for (int k : peaks) {
            if (static_cast<int>(chosen.size()) >= def.race.speedTraps) break;
            const float s = std::max(line.station(k).s - 10, 0.0f);
            bool clear = line.LoopDistance(s, 0) > 30;
            for (float c : chosen)
                clear = clear && line.LoopDistance(s, c) > L / (2.0f * def.race.speedTraps);
            if (clear) chosen.push_back(s);
        }
        for (size_t k = 0; k < chosen.size(); ++k) {
            const TrackStation st = line.At(chosen[k]);
            checkpoints.push_back(withArch(
                TriggerBox("SpeedTrap" + std::to_string(k + 1), "SpeedTrap", st, across(st), 2,
                           Json::array({ComponentJson("Checkpoint", {{"checkpointType", "Speedtrap"}})})),
                st, "SpeedTrapArch"));
        }
        out.speedTraps = static_cast<int>(chosen.size());
    }
    objects.push_back({{"id", "checkpoints"},
                       {"name", "Checkpoints"},
                       {"components", Json::array({ComponentJson("CheckpointContainer")})},
                       {"children", std::move(checkpoints)}});

    // ---- nitro on the straights ----------------------------------------------------------------------
    {
        const int n = line.count();
        auto isStraight = [&](int k) { return bends[static_cast<size_t>(((k % n) + n) % n)] <= 1 / 300.0f; };
        int first = 0;
        while (first < n && isStraight(first)) ++first;  // start the scan at a bend, so no run is cut in two
        std::vector<std::pair<float, float>> runs;       // start, length
        if (first == n) {
            runs.push_back({0, L});
        } else {
            int k = first;
            for (int seen = 0; seen < n;) {
                while (seen < n && !isStraight(k % n)) ++k, ++seen;
                const int start = k;
                while (seen < n && isStraight(k % n)) ++k, ++seen;
                if (k > start)
                    runs.push_back(
                        {line.station(start % n).s, static_cast<float>(k - start) * line.spacing()});
            }
        }
        std::stable_sort(runs.begin(), runs.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        Json nitro = Json::array();
        for (const auto& [start, length] : runs) {
            if (length < 120 || nitro.size() >= 6) break;
            const TrackStation st = line.At(start + 15);
            nitro.push_back(TriggerBox("NitroTrigger" + std::to_string(nitro.size() + 1), "NitroTrigger", st,
                                       across(st), 2));
        }
        out.nitroTriggers = static_cast<int>(nitro.size());
        objects.push_back({{"name", "NitroTriggers"}, {"children", std::move(nitro)}});
    }

    // ---- speed limits before tight bends -------------------------------------------------------------
    if (options.brakezones) {
        if (!TypeRegistry::Get().Find("Brakezone")) {
            out.brakezonesLeftOut = true;
        } else {
            const int n = line.count();
            std::vector<float> bend(static_cast<size_t>(n));
            for (int k = 0; k < n; ++k) {
                const float c = bends[static_cast<size_t>(k)];
                bend[static_cast<size_t>(k)] =
                    c > 1e-6f ? std::min(options.car.topSpeed, std::sqrt(options.car.grip / c))
                              : options.car.topSpeed;
            }
            // A zone covers the braking for a stretch slower than the limit: from where the profile stops
            // rising on the way in (at most 150 m before) to 10 m into the stretch, at the stretch's slowest
            // speed. It ends there because inside a bend the drivers' own caution slows them further, in
            // proportion to the top speed they keep: a limit through the whole bend would count twice.
            std::vector<Zone> zones;
            auto slow = [&](int k) {
                return bend[static_cast<size_t>(((k % n) + n) % n)] < options.brakezoneBelow;
            };
            int first = 0;
            while (first < n && slow(first)) ++first;
            if (first < n) {  // (a loop that is one bend all the way round has nowhere to brake)
                int k = first;
                for (int seen = 0; seen < n;) {
                    while (seen < n && !slow(k)) ++k, ++seen;
                    if (seen >= n) break;
                    const int entry = k;
                    float slowest = options.car.topSpeed;
                    while (seen < n && slow(k)) {
                        slowest = std::min(slowest, bend[static_cast<size_t>(k % n)]);
                        ++k, ++seen;
                    }
                    int start = entry;
                    const int longest = static_cast<int>(std::lround(150 / line.spacing()));
                    while (entry - start < longest &&
                           profile[static_cast<size_t>(((start - 1) % n + n) % n)] >
                               profile[static_cast<size_t>(((start) % n + n) % n)] + 1e-4f)
                        --start;
                    if (profile[static_cast<size_t>(((start % n) + n) % n)] < 1.15f * slowest)
                        continue;  // no real braking
                    const float in = line.station(entry % n).s;
                    zones.push_back({in - static_cast<float>(entry - start) * line.spacing(),
                                     in + std::min(10.0f, static_cast<float>(k - entry) * line.spacing()),
                                     slowest});
                }
            }
            // Zones that run into each other (bends close together) become one, at the slower speed.
            std::sort(zones.begin(), zones.end(),
                      [](const Zone& a, const Zone& b) { return a.from < b.from; });
            std::vector<Zone> merged;
            for (const Zone& z : zones) {
                if (!merged.empty() && z.from <= merged.back().to) {
                    merged.back().to = std::max(merged.back().to, z.to);
                    merged.back().speed = std::min(merged.back().speed, z.speed);
                } else {
                    merged.push_back(z);
                }
            }
            if (merged.size() > 1 && merged.back().to - L >= merged.front().from) {  // across the start line
                merged.front().from = merged.back().from - L;
                merged.front().to = std::max(merged.front().to, merged.back().to - L);
                merged.front().speed = std::min(merged.front().speed, merged.back().speed);
                merged.pop_back();
            }
            zones = std::move(merged);
            Json limits = Json::array();
            int boxes = 0;
            for (size_t z = 0; z < zones.size(); ++z) {
                const Zone& zone = zones[z];
                const float mph = std::max(15.0f, std::round(zone.speed * kMph));
                // Boxes are straight: short enough that a bend's road stays within a metre of each box's
                // line.
                const float radius = zone.speed * zone.speed / std::max(options.car.grip, 0.1f);
                const float longest = std::clamp(std::sqrt(8 * radius), 6.0f, 20.0f);
                const int pieces = std::max(1, static_cast<int>(std::ceil((zone.to - zone.from) / longest)));
                const float piece = (zone.to - zone.from) / static_cast<float>(pieces);
                for (int p = 0; p < pieces; ++p) {
                    const TrackStation st = line.At(zone.from + piece * (static_cast<float>(p) + 0.5f));
                    limits.push_back(
                        TriggerBox("Brakezone" + std::to_string(z + 1) + "-" + std::to_string(p + 1), nullptr,
                                   st, across(st), piece + 1,
                                   Json::array({ComponentJson("Brakezone", {{"targetSpeed", mph}})})));
                    ++boxes;
                }
            }
            out.brakezones = static_cast<int>(zones.size());
            out.brakezoneBoxes = boxes;
            objects.push_back({{"name", "Brakezones"}, {"children", std::move(limits)}});
        }
    }

    // ---- cinematic viewpoints ------------------------------------------------------------------------
    std::vector<ScenerySightLine> sightLines;  // kept clear of trees
    {
        const int wanted = def.race.cameras > 0 ? def.race.cameras
                                                : std::clamp(static_cast<int>(std::lround(L / 250)), 6, 12);
        StationGrid near(line, 32);
        float widest = 0;
        for (const TrackStation& st : line.stations()) widest = std::max(widest, line.HalfCorridor(st));
        auto clear = [&](const Vector3& p) {
            bool ok = true;
            near.Near(p.x, p.z, widest + 8,
                      [&](int k, float d) { ok = ok && d >= line.HalfCorridor(line.station(k)) + 6; });
            return ok;
        };
        Json cameras = Json::array();
        // The even spread first; where the road hems a place in, the places halfway between stand in.
        std::vector<float> candidates;
        for (int k = 0; k < wanted; ++k)
            candidates.push_back(L * (static_cast<float>(k) + 0.5f) / static_cast<float>(wanted));
        for (int k = 0; k < wanted; ++k)
            candidates.push_back(L * static_cast<float>(k) / static_cast<float>(wanted));
        std::vector<std::pair<float, Vector3>> found;
        for (float s : candidates) {
            if (static_cast<int>(found.size()) >= wanted) break;
            float turn = 0;
            for (float d = -30; d <= 30; d += 5) turn += line.At(s + d).curvature;
            const TrackStation st = line.At(s);
            const float outside = turn > 0 ? -1.0f : 1.0f;  // a right-hand bend's outside is on the left
            bool placed = false;
            for (float side : {outside, -outside}) {
                for (float extra : {12.0f, 20.0f, 30.0f}) {
                    Vector3 p = st.position + st.right * (side * (line.HalfCorridor(st) + extra));
                    if (!clear(p)) continue;
                    p.y = std::max(st.position.y, land.Height(p.x, p.z)) + kCameraHeight;
                    found.push_back({s, p});
                    placed = true;
                    break;
                }
                if (placed) break;
            }
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t k = 0; k < found.size(); ++k) {
            const Vector3 look = line.At(found[k].first).position - found[k].second;
            cameras.push_back(
                Place("CameraPosition" + std::to_string(k + 1), found[k].second,
                      Quaternion::LookRotation(look.sqrMagnitude() > 0 ? look : Vector3::forward)));
        }
        out.cameras = static_cast<int>(found.size());
        objects.push_back(
            {{"id", "cameraPositions"}, {"name", "CameraPositions"}, {"children", std::move(cameras)}});
        for (const auto& [s, p] : found) sightLines.push_back({p, line.At(s).position});
    }

    // ---- what the eye sees round the road ------------------------------------------------------------
    if (options.scenery) {
        const int arches = out.scenery.arches;
        const TrackSceneryInfo painted = out.scenery;
        for (Json& o : BuildTrackScenery(def, line, ground, sightLines, out.scenery))
            objects.push_back(std::move(o));
        out.scenery.arches = arches;
        out.scenery.kerbRuns = painted.kerbRuns;
    }

    // ---- the race session ----------------------------------------------------------------------------
    Json rewards = Json::array();
    for (const TrackReward& r : def.race.rewards)
        rewards.push_back(
            {{"currency", r.currency}, {"vehicleUnlock", r.vehicleUnlock}, {"trackUnlock", r.trackUnlock}});
    Json overrides = Json::array({{{"object", "RaceManager"},
                                   {"type", "RaceManager"},
                                   {"fields",
                                    {{"pathContainer", RefJson("path")},
                                     {"spawnpointContainer", RefJson("grid")},
                                     {"checkpointContainer", RefJson("checkpoints")},
                                     {"timeTrialStartPoint", RefJson("ttStart")},
                                     {"playerCar", def.race.playerCar},
                                     {"opponentCars", def.race.opponentCars},
                                     {"totalLaps", def.race.laps},
                                     {"totalRacers", def.race.racers},
                                     {"initialCheckpointTime", out.initialCheckpointTime},
                                     {"loadRacePreferences", options.loadRacePreferences},
                                     // The menu (or the headless command) stores the race's choices
                                     // before it loads the scene.
                                     {"loadRacePreferences", true},
                                     {"raceRewards", std::move(rewards)}}}}});
    if (!options.cinematicCamera.empty())
        overrides.push_back({{"object", options.cinematicCamera},
                             {"type", "CinematicCamera"},
                             {"fields", {{"CameraPositionsParent", RefJson("cameraPositions")}}}});
    objects.push_back(
        {{"template", "Race/RaceSession"}, {"name", "RaceSession"}, {"overrides", std::move(overrides)}});

    scene = Json{{"objects", std::move(objects)}};
    return true;
}

}  // namespace nl
