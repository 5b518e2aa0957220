// The path container's authoring aid: node naming every frame, dropping nodes onto the ground, and
// deleting the last node.
#include "race/path_creator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/physics_world.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace nl {
namespace {

// Joins a prefix and a number (spelt out so GCC 12's -Wrestrict false alarm on "x" + to_string stays away).
std::string Label(std::string prefix, size_t k) {
    return prefix += std::to_string(k);
}

// Flat horizontal pieces at a surface height, over an x/z rectangle; answers rays like the real world
// would for such shapes and remembers what it was asked.
class FlatPiecesWorld : public PhysicsWorld {
  public:
    struct Piece {
        Ref<Transform> object;
        float surfaceY;
        float minX, maxX, minZ, maxZ;
    };
    std::vector<Piece> pieces;
    std::vector<Vector3> directions;
    std::vector<float> maxDistances;

    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                 uint32_t layerMask) override {
        directions.push_back(direction);
        maxDistances.push_back(maxDistance);
        bool found = false;
        for (const Piece& piece : pieces) {
            if (!piece.object || direction.y >= 0) continue;
            if ((layerMask & (1u << piece.object->gameObject()->layer())) == 0) continue;
            const float t = (piece.surfaceY - origin.y) / direction.y;
            if (t < 0 || t > maxDistance || (found && t >= hit.distance)) continue;
            const Vector3 p = origin + direction * t;
            if (p.x < piece.minX || p.x > piece.maxX || p.z < piece.minZ || p.z > piece.maxZ) continue;
            hit = RaycastHit{};
            hit.point = origin + direction * t;
            hit.normal = Vector3::up;
            hit.distance = t;
            hit.transform = piece.object.get();
            found = true;
        }
        return found;
    }
};

class PathCreatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        container = engine.CreateGameObject("Path");
        creator = container->AddComponent<PathCreator>();
    }

    GameObject* AddNode(const std::string& name, Transform* parent, const Vector3& position = {}) {
        GameObject* node = engine.CreateGameObject(name);
        node->transform()->SetParent(parent, false);
        node->transform()->SetPosition(position);
        return node;
    }

    Engine engine{EngineConfig{}};
    GameObject* container = nullptr;
    PathCreator* creator = nullptr;
};

TEST_F(PathCreatorTest, RenamesEveryActiveNodeInHierarchyOrderEachFrame) {
    // Eleven nodes, one of them nested, and an inactive one that is not a path node.
    std::vector<GameObject*> expectedOrder;
    for (int k = 0; k < 10; ++k) {
        expectedOrder.push_back(AddNode(Label("Node ", static_cast<size_t>(k)), container->transform()));
        if (k == 3) expectedOrder.push_back(AddNode("Nested", expectedOrder.back()->transform()));
    }
    GameObject* hidden = AddNode("Hidden", container->transform());
    hidden->SetActive(false);

    engine.RunFrame(0.02f);

    EXPECT_EQ(container->name, "Path");
    ASSERT_EQ(creator->nodes.size(), expectedOrder.size() + 1);
    EXPECT_EQ(creator->nodes[0].get(), container->transform());
    char label[24];
    for (size_t k = 0; k < expectedOrder.size(); ++k) {
        std::snprintf(label, sizeof label, "%03zu", k);
        EXPECT_EQ(expectedOrder[k]->name, label);
        EXPECT_EQ(creator->nodes[k + 1].get(), expectedOrder[k]->transform());
    }
    EXPECT_EQ(expectedOrder[4]->name, "004") << "the nested node counts where it sits";
    EXPECT_EQ(expectedOrder[10]->name, "010");
    EXPECT_EQ(hidden->name, "Hidden");

    // The next frame puts a hand-edited name back and numbers a node added in between.
    expectedOrder[2]->name = "renamed";
    GameObject* added = AddNode("New", container->transform());
    added->transform()->SetSiblingIndex(0);
    engine.RunFrame(0.02f);
    EXPECT_EQ(added->name, "000");
    EXPECT_EQ(expectedOrder[2]->name, "003");
    EXPECT_EQ(expectedOrder[10]->name, "011");
    EXPECT_EQ(container->name, "Path");
}

TEST_F(PathCreatorTest, AlignToGroundDropsNodesToTheOriginOfGroundAndWaterOnly) {
    auto world = std::make_unique<FlatPiecesWorld>();
    FlatPiecesWorld* physics = world.get();
    engine.SetPhysics(std::move(world));

    // Each piece covers one strip along x; its origin sits apart from its surface to tell them apart.
    struct Case {
        const char* what;
        const char* layer;    // nullptr: nothing under the node
        float surfaceY;       // where the ray meets the piece
        float originY;        // the piece's own origin
        float expectedNodeY;  // node starts at y = 10
    };
    const Case cases[] = {
        {"ground", "Ground", 2.0f, 1.5f, 1.5f},
        {"water", "Water", -1.0f, -0.5f, -0.5f},
        {"other layer", "Default", 3.0f, 2.5f, 10.0f},
        {"nothing below", nullptr, 0, 0, 10.0f},
        {"ground out of reach", "Ground", -495.0f, -495.0f, 10.0f},
    };
    // The container itself stands over ground too, and is left where it is.
    container->transform()->SetPosition({-100, 20, 0});
    GameObject* underContainer = engine.CreateGameObject("ground under the container");
    underContainer->SetLayer(LayerMask::NameToLayer("Ground"));
    physics->pieces.push_back({underContainer->transform(), 0, -101, -99, -1, 1});

    std::vector<GameObject*> nodes;
    for (size_t k = 0; k < std::size(cases); ++k) {
        const float x = 10.0f * static_cast<float>(k);
        nodes.push_back(AddNode("n", container->transform(), {x, 10, 3}));
        if (!cases[k].layer) continue;
        GameObject* piece = engine.CreateGameObject(cases[k].what);
        piece->SetLayer(LayerMask::NameToLayer(cases[k].layer));
        piece->transform()->SetPosition({x, cases[k].originY, 0});
        physics->pieces.push_back({piece->transform(), cases[k].surfaceY, x - 1, x + 1, -50, 50});
    }
    creator->AlignToGround();

    for (size_t k = 0; k < std::size(cases); ++k) {
        const Vector3 p = nodes[k]->transform()->position();
        EXPECT_FLOAT_EQ(p.y, cases[k].expectedNodeY) << cases[k].what;
        EXPECT_FLOAT_EQ(p.x, 10.0f * static_cast<float>(k)) << cases[k].what;
        EXPECT_FLOAT_EQ(p.z, 3.0f) << cases[k].what;
    }
    EXPECT_EQ(container->transform()->position(), Vector3(-100, 20, 0));
    ASSERT_EQ(physics->directions.size(), std::size(cases)) << "one ray per node, none for the container";
    for (size_t k = 0; k < physics->directions.size(); ++k) {
        EXPECT_EQ(physics->directions[k], Vector3::down);
        EXPECT_EQ(physics->maxDistances[k], 500.0f);
    }
}

TEST_F(PathCreatorTest, AlignToGroundCastsAlongTheContainersDownAxis) {
    auto world = std::make_unique<FlatPiecesWorld>();
    FlatPiecesWorld* physics = world.get();
    engine.SetPhysics(std::move(world));
    container->transform()->SetEulerAngles({0, 0, 30});
    AddNode("n", container->transform(), {0, 10, 0});

    creator->AlignToGround();

    ASSERT_EQ(physics->directions.size(), 1u);
    const Vector3 expected = -container->transform()->up();
    EXPECT_NEAR(physics->directions[0].x, expected.x, 1e-5f);
    EXPECT_NEAR(physics->directions[0].y, expected.y, 1e-5f);
    EXPECT_GT(std::abs(physics->directions[0].x), 0.4f) << "tilted, not straight down";
}

TEST_F(PathCreatorTest, DeleteLastNodeNeedsAtLeastThreeEntriesAndRemovesTheLastAtOnce) {
    struct Case {
        int nodesBelow;  // nodes under the container; the list counts the container too
        bool deletes;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const Case& c : cases) {
        GameObject* path = engine.CreateGameObject("Path");
        auto* pathCreator = path->AddComponent<PathCreator>();
        std::vector<Ref<GameObject>> made;
        for (int k = 0; k < c.nodesBelow; ++k) {
            // The last node is nested under the one before it: the last in hierarchy order is the deepest.
            Transform* parent = k == 2 ? made.back()->transform() : path->transform();
            made.emplace_back(AddNode(Label("n", static_cast<size_t>(k)), parent));
        }

        pathCreator->DeleteLastNode();

        const std::string what = std::to_string(c.nodesBelow) + " nodes";
        for (int k = 0; k < c.nodesBelow; ++k) {
            const bool shouldBeGone = c.deletes && k == c.nodesBelow - 1;
            EXPECT_EQ(made[static_cast<size_t>(k)].get() == nullptr, shouldBeGone) << what << ", node " << k;
        }
        EXPECT_FALSE(path->destroyed()) << what;
        EXPECT_EQ(static_cast<int>(pathCreator->nodes.size()), 1 + c.nodesBelow - (c.deletes ? 1 : 0))
            << what;
        engine.DestroyImmediate(path);
    }
}

}  // namespace
}  // namespace nl
