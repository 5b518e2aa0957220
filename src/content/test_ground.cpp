/*
 * Builds a drivable test scene in code: a flat box, a half-asphalt, half-grass terrain beside it,
 * a ramp, and the surface table and skid mark object that go with them. BuildTestGround loads the
 * required assets before creating anything, then gathers the pieces under one root and records
 * them in the TestGround. Paint fills the terrain's layer weights during that build.
 * GroundHeightAt can later work out the ground height from the stored options and the terrain,
 * without casting rays.
 */
#include "content/test_ground.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"
#include "platform/scene/resources.h"

namespace nl {

namespace {

constexpr const char* kAsphaltTexture = "Textures/Asphalt";
constexpr const char* kGrassTexture = "Textures/Grass";
constexpr const char* kAsphaltMaterial = "PhysicMaterials/Asphalt";
constexpr const char* kSkidOnRoad = "Sounds/Vehicles/Skid_Asphalt";
constexpr const char* kSkidOffRoad = "Sounds/Vehicles/Skid_Dirt";

// Static ground pieces sit on the "Ground" layer, which the cars' ground rays look for.
void PutOnGround(GameObject* object) {
    // A negative number means the layer is not defined, and the object then keeps the layer it
    // has.
    int layer = LayerMask::NameToLayer("Ground");
    if (layer >= 0) object->SetLayer(layer);
}

// 0 at the edges, 1 in the middle, smooth at both ends, so a hump meets the flat plane without a step.
float Bump(float u) {
    // Squaring the sine makes the slope zero at both ends: Bump(0) = 0, Bump(0.25) = 0.5 and
    // Bump(0.5) = 1.
    float s = std::sin(u * Mathf::PI);
    return s * s;
}

}  // namespace

void TestGround::Paint(TerrainData& data) {
    // A negative size would turn into a huge count in the size_t product below, so it is treated
    // as 0.
    const int width = std::max(data.alphamapWidth, 0);
    const int height = std::max(data.alphamapHeight, 0);
    const size_t layers = data.terrainLayers.size();
    data.alphamaps.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * layers, 0.0f);
    // Writing the second weight with a single layer would spill into the next cell, so the weights
    // stay at 0.
    if (layers < 2) return;
    for (int z = 0; z < height; ++z) {
        for (int x = 0; x < width; ++x) {
            // Rows run along z and a cell's weights lie side by side: with width 8 and 2 layers, x
            // = 3, z = 2 starts at (2 * 8 + 3) * 2 = 38.
            const size_t cell =
                (static_cast<size_t>(z) * static_cast<size_t>(width) + static_cast<size_t>(x)) * layers;
            // Each cell is wholly one surface. An odd width gives grass the extra column: of 5
            // columns, 0 and 1 are asphalt and 2 to 4 grass.
            const bool grass = x >= width / 2;
            data.alphamaps[cell + 0] = grass ? 0.0f : 1.0f;
            data.alphamaps[cell + 1] = grass ? 1.0f : 0.0f;
        }
    }
}

// The ramp is tested first because it stands on top of the plane, then the terrain. Everywhere
// else the answer is 0, the plane's level, even beyond the plane's edge.
float TestGround::GroundHeightAt(const Vector3& p) const {
    const TestGroundOptions& o = options;
    const float rampStart = o.rampCenter.z - o.rampLength / 2;
    // The rise is linear: a ramp 10 long and 2 high, with its base at y = 0, gives 2 * 2.5 / 10 =
    // 0.5 at 2.5 m past its low edge.
    if (std::abs(p.x - o.rampCenter.x) <= o.rampWidth / 2 && p.z >= rampStart &&
        p.z <= rampStart + o.rampLength)
        return o.rampCenter.y + o.rampHeight * (p.z - rampStart) / o.rampLength;
    if (Terrain* t = terrain.get()) {
        const Vector3 origin = t->GetPosition();
        const Vector3 size = t->terrainData.size;
        if (p.x >= origin.x && p.x <= origin.x + size.x && p.z >= origin.z && p.z <= origin.z + size.z)
            return origin.y + t->SampleHeight(p);
    }
    return 0;
}

// On failure it returns false before any object is created, leaving out with nothing but the
// options; error may be null.
bool BuildTestGround(Engine& engine, TestGround& out, std::string* error, const TestGroundOptions& options) {
    out = TestGround{};
    out.options = options;

    std::string why;
    Texture2D* asphalt = engine.resources().Load<Texture2D>(kAsphaltTexture, &why);
    // Each load runs only if the one before it succeeded, so the single test of road covers all
    // three and why belongs to the first failure.
    Texture2D* grass = asphalt ? engine.resources().Load<Texture2D>(kGrassTexture, &why) : nullptr;
    PhysicMaterial* road = grass ? engine.resources().Load<PhysicMaterial>(kAsphaltMaterial, &why) : nullptr;
    if (!road) {
        if (error) *error = "test ground: " + why;
        return false;
    }
    out.asphalt = asphalt;
    out.grass = grass;

    GameObject* root = engine.CreateGameObject("TestGround");
    out.root = root;

    // The plane: a thick static box, so nothing tunnels through it at speed.
    GameObject* plane = engine.CreateGameObject("Plane");
    plane->transform()->SetParent(root->transform(), false);
    PutOnGround(plane);
    auto* box = plane->AddComponent<BoxCollider>();
    box->size = Vector3(options.planeSize, 2, options.planeSize);
    // With a thickness of 2, this centre puts the top face at y = 0, the level GroundHeightAt
    // reports for the plane.
    box->center = Vector3(0, -1, 0);
    box->SetSharedMaterial(road);
    box->sharedMaterial.path = kAsphaltMaterial;
    box->ShapeChanged();
    out.plane = plane;

    // The terrain, beside the plane's +x edge and level with it. It is filled while inactive so its
    // collider is built from the finished data.
    GameObject* terrainObject = engine.CreateGameObject("Terrain");
    terrainObject->SetActive(false);
    terrainObject->transform()->SetParent(root->transform(), false);
    // The terrain extends from its corner towards +x and +z, so half its size is taken off z to
    // centre it. A plane of 200 and a terrain of 100 give (100, 0, -50).
    terrainObject->transform()->SetPosition(Vector3(options.planeSize / 2, 0, -options.terrainSize / 2));
    PutOnGround(terrainObject);
    auto* terrain = terrainObject->AddComponent<Terrain>();
    TerrainData& data = terrain->terrainData;
    const float hill = std::max(options.terrainHill, 0.0f);
    // Heights are stored as fractions of size.y, so it must not be 0 even on flat ground. A hill
    // of 0.5 gives size.y = 1 and a peak fraction of 0.5; a hill of 4 gives 4 and 1.
    data.size = Vector3(options.terrainSize, std::max(hill, 1.0f), options.terrainSize);
    // 33 samples span 32 intervals, so sample 16 falls at exactly u = 0.5 and reaches the full
    // hill height.
    data.heightmapResolution = 33;
    data.heights.assign(
        static_cast<size_t>(data.heightmapResolution) * static_cast<size_t>(data.heightmapResolution), 0.0f);
    if (hill > 0) {
        const int n = data.heightmapResolution;
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                data.heights[static_cast<size_t>(z) * static_cast<size_t>(n) + static_cast<size_t>(x)] =
                    hill / data.size.y * Bump(static_cast<float>(x) / static_cast<float>(n - 1)) *
                    Bump(static_cast<float>(z) / static_cast<float>(n - 1));
    }
    // At least two columns are needed for Paint to give both asphalt and grass a share.
    data.alphamapWidth = std::max(options.alphamapResolution, 2);
    data.alphamapHeight = std::max(options.alphamapResolution, 2);
    // The layers must exist before Paint runs, since it sizes the weights by their count, and
    // their order must match its weights: 0 is asphalt, 1 is grass.
    data.terrainLayers.resize(2);
    data.terrainLayers[0].name = "Asphalt";
    data.terrainLayers[0].diffuseTexture.Set(asphalt, kAsphaltTexture);
    data.terrainLayers[1].name = "Grass";
    data.terrainLayers[1].diffuseTexture.Set(grass, kGrassTexture);
    TestGround::Paint(data);
    terrainObject->AddComponent<TerrainCollider>();
    terrainObject->SetActive(true);
    out.terrain = terrain;

    // The ramp: a wedge on the plane, low edge towards -z, climbing to its full height at +z.
    GameObject* ramp = engine.CreateGameObject("Ramp");
    ramp->transform()->SetParent(root->transform(), false);
    ramp->transform()->SetPosition(options.rampCenter);
    PutOnGround(ramp);
    {
        const float w = options.rampWidth / 2;
        const float l = options.rampLength / 2;
        const float h = options.rampHeight;
        // Corners 0 to 3 form the base, and 4 and 5 sit above 2 and 3. The origin is the centre of
        // the base, which is why GroundHeightAt measures the rise from rampCenter.y.
        std::vector<Vector3> v = {{-w, 0, -l}, {w, 0, -l}, {-w, 0, l}, {w, 0, l}, {-w, h, l}, {w, h, l}};
        // The corners are ordered so that (second - first) x (third - first) points out of the
        // wedge, for the slope up and towards -z. A changed triangle has to keep that order.
        std::vector<int> tris = {0, 4, 5, 0, 5, 1,   // the slope
                                 2, 3, 5, 2, 5, 4,   // the high end's wall
                                 0, 2, 4, 1, 5, 3,   // the sides
                                 0, 1, 3, 0, 3, 2};  // underneath
        auto* mesh = ramp->AddComponent<MeshCollider>();
        mesh->SetSharedMaterial(road);
        mesh->sharedMaterial.path = kAsphaltMaterial;
        mesh->SetMesh(std::move(v), std::move(tris));
    }
    out.ramp = ramp;

    // The surface table: the plane's and ramp's asphalt and both terrain layers leave marks; the grass
    // is off-road and a penalty surface.
    auto* surfaces = root->AddComponent<SurfaceManager>();
    SurfaceManager::PhysicMaterialSurface tarmac;
    tarmac.surfaceName = "Asphalt";
    tarmac.surfaceType = SurfaceManager::SurfaceType::OnRoad;
    // This entry names the same material the plane and ramp colliders carry, while the terrain
    // entries below go by the textures of its layers.
    tarmac.physicMaterial.Set(road, kAsphaltMaterial);
    tarmac.allowSkidmark = true;
    // Skid loops are optional: a missing clip is logged by the loader and that surface stays quiet.
    AudioClip* squeal = engine.resources().Load<AudioClip>(kSkidOnRoad);
    AudioClip* scrub = engine.resources().Load<AudioClip>(kSkidOffRoad);
    if (squeal) tarmac.skidSound.Set(squeal, kSkidOnRoad);
    surfaces->physicMaterialSurface = {tarmac};
    SurfaceManager::TerrainSurface paint;
    paint.surfaceName = "Asphalt";
    paint.surfaceType = SurfaceManager::SurfaceType::OnRoad;
    paint.texture.Set(asphalt, kAsphaltTexture);
    paint.allowSkidmark = true;
    if (squeal) paint.skidSound.Set(squeal, kSkidOnRoad);
    SurfaceManager::TerrainSurface lawn;
    lawn.surfaceName = "Grass";
    lawn.surfaceType = SurfaceManager::SurfaceType::OffRoad;
    lawn.texture.Set(grass, kGrassTexture);
    lawn.allowSkidmark = true;
    lawn.isPenaltySurface = true;
    if (scrub) lawn.skidSound.Set(scrub, kSkidOffRoad);
    surfaces->terrainSurfaceTypes = {paint, lawn};
    out.surfaceManager = surfaces;

    GameObject* marks = engine.CreateGameObject("Skidmarks");
    marks->transform()->SetParent(root->transform(), false);
    out.skidmarks = marks->AddComponent<Skidmark>();
    return true;
}

}  // namespace nl
