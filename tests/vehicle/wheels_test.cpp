// What a wheel reads from the ground and what that does to its skid effects: the surface look-ups on
// their own, then small scenes with a real wheel collider on a real body on the real ground.
#include "vehicle/wheels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/test_ground.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/physic_material.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/particle_system.h"
#include "platform/scene/engine.h"
#include "platform/scene/resources.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/scene_test_support.h"
#include "vehicle/skidmark.h"
#include "vehicle/surface_manager.h"

namespace nl {
namespace {

using SurfaceType = SurfaceManager::SurfaceType;

// ---- the pure look-ups ----

TEST(WheelsLookup, MaterialNamesLoseEveryInstanceSuffix) {
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Asphalt (Instance)", "Asphalt"},
        {"Asphalt (Instance) (Instance)", "Asphalt"},  // a copy of a copy
        {"Asphalt", "Asphalt"},
        {"Asphalt(Instance)", "Asphalt(Instance)"},  // no space: not the suffix
        {"Wet (Instance) Asphalt", "Wet Asphalt"},   // every occurrence, wherever it is
        {" (Instance)", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Wheels::WithoutInstanceSuffix(c.name), c.expected) << c.name;
}

TEST(WheelsLookup, DominantLayerIsTheLargestWeightWithTiesToTheLowerLayer) {
    struct Case {
        std::vector<float> weights;
        int expected;
    } cases[] = {
        // ties, clear winners, then an unpainted cell and a terrain without layers
        {{0.5f, 0.5f}, 0}, {{0.2f, 0.4f, 0.4f}, 1}, {{0.3f, 0.7f}, 1}, {{0.7f, 0.3f}, 0},
        {{0, 0, 1}, 2},    {{0, 0, 0}, 0},          {{}, 0},
    };
    for (const Case& c : cases) {
        std::string label;
        for (float w : c.weights) label += std::to_string(w) + " ";
        EXPECT_EQ(Wheels::DominantLayer(c.weights), c.expected) << label;
    }
}

TEST(WheelsLookup, AlphamapCellTruncatesAtCellBordersAndStaysInsideTheMap) {
    // 64 m over 16 columns and 32 m over 8 rows: 4 m cells both ways, from an origin at (10, 0, 20).
    const Vector3 origin(10, 0, 20);
    const Vector3 size(64, 5, 32);
    struct Case {
        float x, z;
        int column, row;
    } cases[] = {
        {10, 20, 0, 0},          // the origin corner
        {22, 28, 3, 2},          // exactly on a border: the cell that starts there
        {21.99f, 27.99f, 2, 1},  // just before it
        {9.5f, 19.5f, 0, 0},     // a wheel centre overhanging the near edges
        {74, 52, 15, 7},         // exactly on the far edges
        {80, 60, 15, 7},         // beyond them
    };
    for (const Case& c : cases) {
        int x = -1;
        int z = -1;
        Wheels::AlphamapCell(Vector3(c.x, 1, c.z), origin, size, 16, 8, x, z);
        EXPECT_EQ(x, c.column) << "at x " << c.x;
        EXPECT_EQ(z, c.row) << "at z " << c.z;
    }
    int x = -1;
    int z = -1;
    Wheels::AlphamapCell(Vector3(5, 0, 5), origin, Vector3(0, 0, 0), 16, 8, x, z);
    EXPECT_EQ(x, 0) << "a terrain without size reads its first cell";
    EXPECT_EQ(z, 0);
}

// The surface table as a scene file writes it: field names, the enum's names and assets by path.
TEST(SurfaceManagerFile, LoadsItsEntriesWithTheSameTextureObjectsAsTheTerrainLayers) {
    Engine engine{EngineConfig{}};
    auto scene = [](const char* surfaceType) {
        return nlohmann::json::parse(std::string(R"({"objects": [{"name": "Surfaces", "components": [
            {"type": "SurfaceManager", "fields": {
                "terrainSurfaceTypes": [
                    {"surfaceName": "Grass", "surfaceType": ")") +
                                     surfaceType + R"(", "texture": "Textures/Grass",
                     "skidParticle": null, "skidSound": null, "allowSkidmark": true, "isPenaltySurface": true}],
                "physicMaterialSurface": [
                    {"surfaceName": "Road", "surfaceType": "OnRoad", "physicMaterial": "PhysicMaterials/Asphalt",
                     "skidParticle": null, "skidSound": null, "allowSkidmark": true, "isPenaltySurface": false}]}}]}]})");
    };
    std::string error;
    ASSERT_TRUE(engine.sceneManager().LoadSceneFromJson(scene("OffRoad"), "Surfaces", &error)) << error;
    engine.RunFrame(0.02f);
    auto* surfaces = FindObjectOfType<SurfaceManager>();
    ASSERT_NE(surfaces, nullptr);
    ASSERT_EQ(surfaces->terrainSurfaceTypes.size(), 1u);
    const auto& grass = surfaces->terrainSurfaceTypes[0];
    EXPECT_EQ(grass.surfaceType, SurfaceType::OffRoad);
    EXPECT_EQ(grass.texture.get(), engine.resources().Load<Texture2D>("Textures/Grass"))
        << "one object per path";
    EXPECT_TRUE(grass.allowSkidmark && grass.isPenaltySurface);
    ASSERT_EQ(surfaces->physicMaterialSurface.size(), 1u);
    ASSERT_NE(surfaces->physicMaterialSurface[0].physicMaterial.get(), nullptr);
    EXPECT_EQ(surfaces->physicMaterialSurface[0].physicMaterial->name, "Asphalt");

    EXPECT_FALSE(engine.sceneManager().LoadSceneFromJson(scene("Offroad"), "Typo", &error));
    EXPECT_NE(error.find("Offroad"), std::string::npos) << error;
}

// ---- scenes ----

// A one-wheeled cart: a body held upright on a single wheel collider whose object carries the Wheels
// (and, when asked, the skid audio source), like one corner of a car.
struct Cart {
    Rigidbody* body = nullptr;
    WheelCollider* wheel = nullptr;
    Wheels* wheels = nullptr;
    AudioSource* audio = nullptr;
};

class WheelsTest : public ::testing::Test {
  protected:
    // The wheels never write to the log, whatever they stand on or lack.
    void TearDown() override {
        for (const auto& entry : log.entries()) ADD_FAILURE() << "logged: " << entry.text;
    }

    LogCapture log;
    // Destroyed after the engine: the colliders and the surface table refer to them.
    std::vector<std::unique_ptr<PhysicMaterial>> materials;
    std::unique_ptr<AudioClip> skidClip = AudioClip::Create("Skid", 44100, 1, 44100);
    Engine engine{EngineConfig{}};

    PhysicMaterial* Material(const std::string& name) {
        materials.push_back(std::make_unique<PhysicMaterial>());
        materials.back()->name = name;
        return materials.back().get();
    }

    // A particle template as the scene's surface table names one.
    GameObject* ParticleTemplate(const std::string& name) {
        GameObject* original = engine.NewObject(name, nullptr);
        original->AddComponent<ParticleSystem>();
        return original;
    }

    // A static box whose top face is at y = 0, made of `material` when one is given.
    GameObject* Floor(PhysicMaterial* material) {
        GameObject* floor = engine.CreateGameObject("Floor");
        auto* box = floor->AddComponent<BoxCollider>();
        box->size = Vector3(400, 2, 400);
        box->center = Vector3(0, -1, 0);
        if (material) box->SetSharedMaterial(material);
        return floor;
    }

    SurfaceManager* Surfaces() { return engine.CreateGameObject("Surfaces")->AddComponent<SurfaceManager>(); }

    // The wheel stands on the ground at `at` (x and z; y is the ground height there).
    Cart MakeCart(const Vector3& at, bool withAudio, bool withClip = true) {
        Cart cart;
        GameObject* root = engine.CreateGameObject("Cart");
        root->transform()->SetPosition(at + Vector3(0, 0.55f, 0));  // the suspension's rest height
        cart.body = root->AddComponent<Rigidbody>();
        cart.body->SetMass(250);
        cart.body->SetSleepingAllowed(false);
        cart.body->SetConstraints(RigidbodyConstraints::FreezeRotation);
        auto* hull = root->AddComponent<SphereCollider>();
        hull->radius = 0.2f;

        GameObject* corner = engine.CreateGameObject("Wheel");
        corner->transform()->SetParent(root->transform(), false);
        cart.wheel = corner->AddComponent<WheelCollider>();
        cart.wheel->radius = 0.4f;
        cart.wheel->suspensionDistance = 0.3f;
        if (withAudio) {
            cart.audio = corner->AddComponent<AudioSource>();
            if (withClip) cart.audio->SetClip(skidClip.get());
        }
        cart.wheels = corner->AddComponent<Wheels>();
        cart.wheels->SetupWheelCollider(50, 25000, 2000);
        return cart;
    }

    void Frames(int count, float dt = 0.02f) {
        for (int i = 0; i < count; ++i) engine.RunFrame(dt);
    }
    // Frames at a steady horizontal speed, as if a driver held it there.
    void Drive(Cart& cart, const Vector3& velocity, int count, float dt = 0.02f) {
        for (int i = 0; i < count; ++i) {
            Vector3 v = cart.body->velocity();
            cart.body->SetVelocity(Vector3(velocity.x, v.y, velocity.z));
            engine.RunFrame(dt);
        }
    }
};

TEST_F(WheelsTest, SetupWheelColliderSetsSpringDamperAndMassButKeepsTheTargetPosition) {
    GameObject* corner = engine.CreateGameObject("Wheel");
    auto* wheel = corner->AddComponent<WheelCollider>();
    wheel->suspensionSpring.targetPosition = 0.3f;
    auto* wheels = corner->AddComponent<Wheels>();
    wheels->SetupWheelCollider(150, 60000, 4500);  // before the wheel's own set-up has run
    EXPECT_EQ(wheels->wheelCollider.get(), wheel);
    EXPECT_EQ(wheel->suspensionSpring.spring, 60000);
    EXPECT_EQ(wheel->suspensionSpring.damper, 4500);
    EXPECT_EQ(wheel->suspensionSpring.targetPosition, 0.3f);
    EXPECT_EQ(wheel->mass, 150);
    EXPECT_EQ(wheel->wheelDampingRate, 1);
}

TEST_F(WheelsTest, SurfacesSharingAParticleTemplateGiveOneEmitterPerWheel) {
    GameObject* smoke = ParticleTemplate("Smoke");
    GameObject* dust = ParticleTemplate("Dust");
    SurfaceManager* surfaces = Surfaces();
    surfaces->terrainSurfaceTypes.resize(3);
    surfaces->terrainSurfaceTypes[0].skidParticle.Set(smoke);
    surfaces->terrainSurfaceTypes[1].skidParticle.Set(dust);
    surfaces->terrainSurfaceTypes[2].skidParticle.Set(smoke);
    surfaces->physicMaterialSurface.resize(2);
    surfaces->physicMaterialSurface[0].physicMaterial.Set(Material("Asphalt"));
    surfaces->physicMaterialSurface[0].skidParticle.Set(smoke);
    surfaces->physicMaterialSurface[1].physicMaterial.Set(Material("Kerb"));  // no particle

    Cart front = MakeCart(Vector3(0, 0, 0), false);
    Cart rear = MakeCart(Vector3(5, 0, 0), false);
    Frames(1);

    for (Cart* cart : {&front, &rear}) {
        EXPECT_EQ(cart->wheels->wheelParticleChildren,
                  (std::vector<std::string>{"Smoke(Clone)", "Dust(Clone)"}));
        Transform* wheel = cart->wheels->transform();
        ASSERT_EQ(wheel->childCount(), 2);
        for (Transform* child : wheel->children()) {
            auto* ps = child->gameObject()->GetComponent<ParticleSystem>();
            ASSERT_NE(ps, nullptr);
            EXPECT_FALSE(ps->emissionEnabled) << child->gameObject()->name << ": the wheel emits by hand";
            EXPECT_LT(Vector3::Distance(child->position(), wheel->position()), 1e-4f);
        }
    }
    EXPECT_EQ(smoke->transform()->childCount(), 0) << "the template itself is untouched";
}

TEST_F(WheelsTest, WithoutASurfaceTableTheWheelStaysIdle) {
    GameObject* smoke = ParticleTemplate("Smoke");
    Floor(nullptr);
    Cart cart = MakeCart(Vector3(0, 0, 0), true);
    Frames(20);
    // A table that turns up later is not looked for again.
    Surfaces()->terrainSurfaceTypes.resize(1);
    FindObjectOfType<SurfaceManager>()->terrainSurfaceTypes[0].skidParticle.Set(smoke);
    cart.wheels->shouldEmit = true;
    Frames(5);
    EXPECT_FALSE(cart.wheels->surfaceManager);
    EXPECT_FALSE(cart.audio->isPlaying()) << "the skid loop is only started by a working wheel";
    EXPECT_EQ(cart.audio->volume(), 1) << "nor faded";
    EXPECT_TRUE(cart.wheels->wheelParticleChildren.empty());
}

TEST_F(WheelsTest, ACollidersOwnMaterialCopyMatchesTheEntryOfItsOriginalAndTheLastMatchWins) {
    PhysicMaterial* asphalt = Material("Asphalt");
    Floor(asphalt);
    SurfaceManager* surfaces = Surfaces();
    surfaces->physicMaterialSurface.resize(3);
    auto& first = surfaces->physicMaterialSurface[0];
    first.physicMaterial.Set(asphalt);
    first.allowSkidmark = true;
    first.isPenaltySurface = true;
    auto& other = surfaces->physicMaterialSurface[1];
    other.physicMaterial.Set(Material("Ice"));
    other.allowSkidmark = false;
    other.isPenaltySurface = false;
    auto& second = surfaces->physicMaterialSurface[2];
    second.physicMaterial.Set(Material("Asphalt (Instance)"));  // a copy's name never matches an original's
    second.allowSkidmark = false;
    second.isPenaltySurface = false;

    Cart cart = MakeCart(Vector3(0, 0, 0), true);
    Frames(25);
    ASSERT_TRUE(cart.wheel->isGrounded());
    ASSERT_NE(cart.wheels->currentPhysicMaterial.get(), nullptr);
    EXPECT_EQ(cart.wheels->currentPhysicMaterial->name, "Asphalt (Instance)");
    EXPECT_TRUE(cart.wheels->useSkidmarks);
    EXPECT_TRUE(cart.wheels->wheelOnPenaltySurface);

    // A later entry for the same material overrides the earlier one.
    second.physicMaterial.Set(asphalt);
    Frames(1);
    EXPECT_FALSE(cart.wheels->useSkidmarks);
    EXPECT_FALSE(cart.wheels->wheelOnPenaltySurface);
}

// The ground the scenes below drive on: a ray straight down meets it where it says its top is, and
// every piece is on the Ground layer.
TEST_F(WheelsTest, TheTestGroundIsWhereItSaysItIs) {
    TestGroundOptions options;
    options.terrainHill = 3;
    TestGround ground;
    std::string error;
    ASSERT_TRUE(BuildTestGround(engine, ground, &error, options)) << error;
    Frames(1);
    const int groundLayer = LayerMask::NameToLayer("Ground");
    ASSERT_GE(groundLayer, 0);
    struct Case {
        const char* what;
        Vector3 at;
        GameObject* piece;
        float height;  // < 0: only checked against GroundHeightAt
    } cases[] = {
        {"plane", Vector3(-50, 0, -50), ground.plane.get(), 0},
        {"ramp foot", Vector3(0, 0, 34.5f), ground.ramp.get(), 2.0f * 0.5f / 12},
        {"ramp middle", Vector3(2, 0, 40), ground.ramp.get(), 1},
        {"ramp top", Vector3(-3, 0, 45.9f), ground.ramp.get(), 2.0f * 11.9f / 12},
        {"terrain edge", Vector3(100.5f, 0, 0), ground.terrain->gameObject(), -1},
        {"hill top", Vector3(150, 0, 0), ground.terrain->gameObject(), 3},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(c.at + Vector3(0, 20, 0), Vector3::down, hit, 40)) << c.what;
        EXPECT_EQ(hit.transform->gameObject(), c.piece) << c.what;
        EXPECT_EQ(c.piece->layer(), groundLayer) << c.what;
        EXPECT_NEAR(hit.point.y, ground.GroundHeightAt(c.at), 0.05f) << c.what;
        if (c.height >= 0) {
            EXPECT_NEAR(hit.point.y, c.height, 0.05f) << c.what;
        }
    }
    EXPECT_NEAR(ground.GroundHeightAt(Vector3(100.5f, 0, 0)), 0, 0.05f)
        << "the hill meets the plane without a step";

    // Without its textures the ground is not built at all, and says why.
    const size_t objects = engine.objectCount();
    {
        scenetest::TempAssets empty;  // project settings, no resources
        Engine bare{EngineConfig{0, empty.path(), nullptr}};
        TestGround none;
        EXPECT_FALSE(BuildTestGround(bare, none, &error));
        EXPECT_NE(error.find("Textures/Asphalt"), std::string::npos) << error;
        EXPECT_EQ(bare.objectCount(), 0u);
        EXPECT_FALSE(none.root);
    }
    EXPECT_EQ(engine.objectCount(), objects);
}

class WheelsOnTestGround : public WheelsTest {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(BuildTestGround(engine, ground, &error)) << error;
        smoke = ParticleTemplate("Smoke");
        ground.surfaceManager->terrainSurfaceTypes[0].skidParticle.Set(smoke);
        auto& grass = ground.surfaceManager->terrainSurfaceTypes[1];
        ASSERT_EQ(grass.texture.get(), ground.grass.get());
        ASSERT_EQ(grass.surfaceType, SurfaceType::OffRoad);
        grass.skidParticle.Set(smoke);
    }
    // Lanes across the terrain's two halves (asphalt nearer the plane, grass beyond).
    Vector3 OnAsphalt(float z = -30) const { return Vector3(125, 0, z); }
    Vector3 OnGrass(float z = -30) const { return Vector3(175, 0, z); }

    TestGround ground;
    GameObject* smoke = nullptr;
};

TEST_F(WheelsOnTestGround, OffRoadAboveFiveMetresPerSecondLaysMarksAndPlaysTheSkidOnlyWithAnAudioSource) {
    struct Case {
        const char* what;
        Vector3 at;
        float speed;
        bool withAudio;
        bool withClip;
        bool skids;
    } cases[] = {
        {"grass, fast, with a skid source", OnGrass(), 10, true, true, true},
        {"grass, fast, no skid source", OnGrass(), 10, false, false, false},
        {"grass, fast, a skid source with nothing to play", OnGrass(), 10, true, false, true},
        {"grass, slow", OnGrass(), 4, true, true, false},
        {"asphalt, fast", OnAsphalt(), 10, true, true, false},
    };
    float z = -45;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vector3 start = c.at;
        start.z = z;
        z += 18;  // every cart drives its own stretch, so marks never join up between cases
        // The ground's own skid clips would hand a source without one something to play.
        const auto surfaces = ground.surfaceManager->terrainSurfaceTypes;
        if (!c.withClip)
            for (auto& e : ground.surfaceManager->terrainSurfaceTypes) e.skidSound = {};
        Cart cart = MakeCart(start, c.withAudio, c.withClip);
        Drive(cart, Vector3::zero, 25);  // settle on the suspension
        ASSERT_TRUE(cart.wheel->isGrounded());
        if (cart.audio) cart.audio->SetVolume(0);
        const uint64_t emittedBefore = [&] {
            auto* ps = cart.wheels->particleToEmit.get();
            return ps ? ps->emittedCount() : 0;
        }();
        const int sectionsBefore = ground.skidmarks->markIndex;

        Drive(cart, Vector3(0, 0, c.speed), 50);  // the wheel spins up and rolls without slip
        WheelHit hit;
        ASSERT_TRUE(cart.wheel->GetGroundHit(hit));
        EXPECT_LT(std::abs(hit.forwardSlip) + std::abs(hit.sidewaysSlip), 0.05f) << "rolling freely";

        EXPECT_EQ(cart.wheels->shouldEmit, c.skids);
        if (c.skids) {
            EXPECT_GE(cart.wheels->lastSkid, 0);
            EXPECT_GT(ground.skidmarks->markIndex, sectionsBefore + 3) << "a mark about every metre";
            EXPECT_NEAR(cart.audio->volume(), 0.5f, 0.05f);
            EXPECT_EQ(cart.audio->isPlaying(), c.withClip);
            ASSERT_NE(cart.wheels->particleToEmit.get(), nullptr);
            EXPECT_EQ(cart.wheels->particleToEmit->emittedCount(), emittedBefore + 50);
        } else {
            EXPECT_EQ(cart.wheels->lastSkid, -1);
            EXPECT_EQ(ground.skidmarks->markIndex, sectionsBefore);
            if (cart.audio) {
                EXPECT_EQ(cart.audio->volume(), 0);
            }
        }
        ground.surfaceManager->terrainSurfaceTypes = surfaces;
        engine.DestroyImmediate(cart.body->gameObject());
    }
}

TEST_F(WheelsOnTestGround, AWheelInTheAirStopsEmittingEndsItsStripAndFadesOneVolumeUnitPerSecond) {
    Cart cart = MakeCart(OnAsphalt(), true);
    Drive(cart, Vector3::zero, 25);
    cart.wheels->shouldEmit = true;
    Drive(cart, Vector3(0, 0, 10), 30);
    ASSERT_GE(cart.wheels->lastSkid, 0);
    ASSERT_TRUE(cart.audio->isPlaying());
    ASSERT_GE(cart.audio->volume(), 0.5f);
    const int sections = ground.skidmarks->markIndex;

    // Lifted well clear of the ground and held there, still moving and still asked to skid.
    cart.body->SetUseGravity(false);
    cart.body->SetPosition(cart.body->position() + Vector3(0, 5, 0));
    cart.body->SetVelocity(Vector3(0, 0, 10));
    Frames(1, 0.02f);
    ASSERT_FALSE(cart.wheel->isGrounded());
    cart.audio->SetVolume(1);
    auto* ps = cart.wheels->particleToEmit.get();
    ASSERT_NE(ps, nullptr);
    const uint64_t emitted = ps->emittedCount();

    const float volumes[] = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
    for (float expected : volumes) {
        cart.wheels->shouldEmit = true;
        Frames(1, 0.25f);
        EXPECT_EQ(cart.wheels->lastSkid, -1);
        EXPECT_NEAR(cart.audio->volume(), expected, 1e-5f);
    }
    EXPECT_EQ(ground.skidmarks->markIndex, sections) << "no marks in the air";
    EXPECT_EQ(ps->emittedCount(), emitted) << "no particles in the air";
    EXPECT_EQ(cart.wheels->currentTexture.get(), ground.asphalt.get())
        << "the last surface is kept in the air";
}

TEST_F(WheelsOnTestGround, TheDominantLayerUnderTheWheelCentreDecidesTheSurface) {
    TerrainData& data = ground.terrain->terrainData;
    const size_t layers = data.terrainLayers.size();
    ASSERT_EQ(layers, 2u);
    auto paintAll = [&](float asphalt, float grass) {
        for (size_t i = 0; i < data.alphamaps.size(); i += layers) {
            data.alphamaps[i] = asphalt;
            data.alphamaps[i + 1] = grass;
        }
    };
    Cart cart = MakeCart(OnAsphalt(), false);
    Drive(cart, Vector3::zero, 25);
    ASSERT_TRUE(cart.wheel->isGrounded());

    struct Case {
        const char* what;
        float asphalt, grass;
        Texture2D* expected;
    } cases[] = {
        {"equal weights: the lower layer", 0.5f, 0.5f, ground.asphalt.get()},
        {"grass heavier", 0.4f, 0.6f, ground.grass.get()},
        {"asphalt heavier", 0.6f, 0.4f, ground.asphalt.get()},
        {"unpainted: layer 0", 0, 0, ground.asphalt.get()},
    };
    for (const Case& c : cases) {
        paintAll(c.asphalt, c.grass);
        Frames(1);
        EXPECT_EQ(cart.wheels->currentTexture.get(), c.expected) << c.what;
    }

    // With the halves painted again, the wheel centre (not the contact) is truncated into its cell:
    // the grass half starts exactly at x = 150, so 149.6 (cell 15.87, which rounding would make 16) is still
    // asphalt.
    TestGround::Paint(data);
    const Vector3 centre = ground.terrain->GetPosition();
    ASSERT_EQ(centre.x + data.size.x * 0.5f, 150.0f);
    struct Border {
        float x;
        Texture2D* expected;
    } borders[] = {
        {149.6f, ground.asphalt.get()}, {150.2f, ground.grass.get()}, {148.5f, ground.asphalt.get()}};
    for (const Border& b : borders) {
        Vector3 p = cart.body->position();
        cart.body->SetPosition(Vector3(b.x, p.y, p.z));
        Frames(1);
        ASSERT_NEAR(cart.wheels->transform()->position().x, b.x, 0.05f);
        EXPECT_EQ(cart.wheels->currentTexture.get(), b.expected) << "wheel centre at x " << b.x;
    }

    // Standing on an ordinary collider, the wheel is on no terrain texture at all.
    cart.body->SetPosition(Vector3(0, cart.body->position().y, 0));
    Frames(2);
    EXPECT_EQ(cart.wheels->currentTexture.get(), nullptr);
}

TEST_F(WheelsOnTestGround, LeavingASkidmarkSurfaceEndsTheStripAndComingBackStartsANewOne) {
    ground.surfaceManager->terrainSurfaceTypes[1].allowSkidmark = false;  // no marks on the grass here
    Cart cart = MakeCart(OnAsphalt(-45), false);  // without a skid source the grass does not skid by itself
    Drive(cart, Vector3::zero, 25);
    const Skidmark& marks = *ground.skidmarks;
    const float step = Time::fixedDeltaTime();

    // Skidding on asphalt: every section continues the previous one, laid where the contact will be
    // one physics step later.
    std::vector<int> strip;
    for (int i = 0; i < 60; ++i) {
        cart.wheels->shouldEmit = true;
        Drive(cart, Vector3(0, 0, 10), 1);
        const int last = cart.wheels->lastSkid;
        ASSERT_GE(last, 0);
        if (strip.empty() || strip.back() != last) {
            const auto& section = marks.skidmarks()[static_cast<size_t>(last)];
            EXPECT_EQ(section.LastIndex, strip.empty() ? -1 : strip.back());
            const Vector3 expected = cart.wheels->wheelHit.point + cart.body->velocity() * step +
                                     cart.wheels->wheelHit.normal * Skidmark::GROUND_OFFSET;
            EXPECT_LT(Vector3::Distance(section.Pos, expected), 1e-3f);
            strip.push_back(last);
        }
    }
    EXPECT_GE(strip.size(), 8u) << "10 m of skid, a section about every metre";

    // Across onto the grass: the strip ends at once.
    auto across = [&](const Vector3& lane) {
        Vector3 p = cart.body->position();
        cart.body->SetPosition(Vector3(lane.x, p.y, p.z));
    };
    across(OnGrass());
    for (int i = 0; i < 5; ++i) {
        cart.wheels->shouldEmit = true;
        Drive(cart, Vector3(0, 0, 10), 1);
        EXPECT_FALSE(cart.wheels->useSkidmarks);
        EXPECT_EQ(cart.wheels->lastSkid, -1);
    }

    // Back on the asphalt: a new strip starts.
    across(OnAsphalt());
    cart.wheels->shouldEmit = true;
    Drive(cart, Vector3(0, 0, 10), 1);
    const int first = cart.wheels->lastSkid;
    ASSERT_GE(first, 0);
    EXPECT_EQ(marks.skidmarks()[static_cast<size_t>(first)].LastIndex, -1);
    EXPECT_NE(first, strip.back());
}

}  // namespace
}  // namespace nl
