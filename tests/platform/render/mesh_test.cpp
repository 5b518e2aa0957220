// Meshes: consistent arrays, versions a renderer can trust, bounds; the filter and renderer components.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/render/mesh.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/scene_test_support.h"

namespace nl {
namespace {

// Checks that a Mesh refuses arrays that do not agree with its vertices, that accepted changes
// raise its version, and that MeshFilter and MeshRenderer load from scene JSON and survive
// Instantiate. The tests start from this mesh of four vertices and two triangles; the vertices go
// in before the indices because SetTriangles checks indices against the vertices already there.
// The plain Mesh tests need no engine, while the component test runs on the scene fixture's engine
// and reads sharing from the shared_ptr's reference count.
std::shared_ptr<Mesh> Quad() {
    auto m = std::make_shared<Mesh>();
    m->name = "Quad";
    m->SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 1)});
    m->SetTriangles({0, 2, 1, 2, 3, 1});
    return m;
}

TEST(MeshTest, RefusesInconsistentArraysAndKeepsWhatItHad) {
    auto q = Quad();
    Mesh& m = *q;
    const uint64_t before = m.version();
    LogCapture log;
    // The mesh has four vertices, so lengths 3, 5, 1 and 2 all fail: too long is refused just as
    // too short is.
    EXPECT_FALSE(m.SetNormals(std::vector<Vector3>(3)));
    EXPECT_FALSE(m.SetUVs(std::vector<Vector2>(5)));
    EXPECT_FALSE(m.SetColors(std::vector<Color32>(1)));
    EXPECT_FALSE(m.SetTangents(std::vector<Vector4>(2)));
    // Three ways for an index list to be wrong: a length that is not a multiple of three, an index
    // equal to the vertex count (4, when the last vertex is 3), and a negative index.
    EXPECT_FALSE(m.SetTriangles({0, 1}));
    EXPECT_FALSE(m.SetTriangles({0, 1, 4}));
    EXPECT_FALSE(m.SetTriangles({0, -1, 2}));
    // One error for each refused call: four attribute arrays and three index lists.
    EXPECT_EQ(log.Count(LogLevel::Error), 7u);
    EXPECT_TRUE(log.Contains("Mesh \"Quad\""));
    EXPECT_EQ(m.version(), before) << "a refused array is not a change";
    EXPECT_EQ(m.triangles().size(), 6u);

    EXPECT_TRUE(m.SetNormals(std::vector<Vector3>(4, Vector3(0, 1, 0))));
    EXPECT_TRUE(m.SetColors({}));  // empty always fits
    EXPECT_GT(m.version(), before);
}

TEST(MeshTest, FewerVerticesDropWhatNoLongerFits) {
    auto q = Quad();
    Mesh& m = *q;
    m.SetUVs(std::vector<Vector2>(4));
    // The first triangle, 0 2 1, would still fit three vertices, but the whole list goes because
    // one index does not.
    m.SetVertices({Vector3(), Vector3(1, 0, 0), Vector3(0, 0, 1)});
    EXPECT_TRUE(m.uv().empty());
    EXPECT_TRUE(m.triangles().empty()) << "index 3 would point past the vertices";
    m.Clear();
    EXPECT_EQ(m.vertexCount(), 0);
}

TEST(MeshTest, EveryChangeMovesTheVersionAndBoundsAreRecalculatedOnRequest) {
    auto q = Quad();
    Mesh& m = *q;
    uint64_t v = m.version();
    m.SetVertices({Vector3(-1, 2, 3), Vector3(4, -5, 6), Vector3(0, 0, 0)});
    EXPECT_GT(m.version(), v);
    v = m.version();
    m.RecalculateBounds();
    EXPECT_GT(m.version(), v);
    // The corners are (-1, -5, 0) and (4, 2, 6): half their sum is (1.5, -1.5, 3) and their
    // difference is (5, 7, 6).
    EXPECT_TRUE(ApproxEqual(m.boundsCenter(), Vector3(1.5f, -1.5f, 3)));
    EXPECT_TRUE(ApproxEqual(m.boundsSize(), Vector3(5, 7, 6)));
    m.SetBounds(Vector3(), Vector3(10, 10, 10));
    EXPECT_TRUE(ApproxEqual(m.boundsSize(), Vector3(10, 10, 10)));
    EXPECT_FALSE(m.isDynamic());
    m.MarkDynamic();
    EXPECT_TRUE(m.isDynamic());
}

class MeshComponentsTest : public scenetest::SceneTest {};

TEST_F(MeshComponentsTest, RendererFieldsLoadAndTheFilterSharesItsMeshWithCopies) {
    WriteAsset("resources/Materials/Marks.mat.json", R"({"shader": "Transparent/Diffuse", "color": [0, 0, 0, 1]})");
    Json doc = Json::parse(R"({"objects": [{"name": "Marks", "components": [
        {"type": "MeshFilter", "fields": {"mesh": null}},
        {"type": "MeshRenderer", "fields": {"materials": ["Materials/Marks"], "shadowCastingMode": "Off",
                                            "receiveShadows": false, "lightProbeUsage": "Off"}}]}]})");
    std::string error;
    ASSERT_TRUE(engine().sceneManager().LoadSceneFromJson(doc, "Track", &error)) << error;
    GameObject* go = GameObject::Find("Marks");
    ASSERT_NE(go, nullptr);
    auto* r = go->GetComponent<MeshRenderer>();
    ASSERT_NE(r->material(), nullptr);
    EXPECT_EQ(r->material()->shader, "Transparent/Diffuse");
    EXPECT_EQ(r->shadowCastingMode, ShadowCastingMode::Off);
    EXPECT_FALSE(r->receiveShadows);
    EXPECT_EQ(r->lightProbeUsage, LightProbeUsage::Off);

    auto mesh = Quad();
    auto* f = go->GetComponent<MeshFilter>();
    f->SetMesh(mesh);
    EXPECT_EQ(f->mesh(), mesh.get());
    // The scene file also gave a mesh field, but its null did not count as an assignment.
    EXPECT_EQ(f->assignCount(), 1u);
    GameObject* copy = Instantiate(go);
    EXPECT_EQ(copy->GetComponent<MeshFilter>()->mesh(), mesh.get());
    EXPECT_EQ(copy->GetComponent<MeshRenderer>()->material(), r->material());
    // The owners are the local pointer, the filter and its copy; a filter that duplicated the mesh
    // for its copy would leave 2.
    EXPECT_EQ(mesh.use_count(), 3);

    Json bad = Json::parse(R"({"objects": [{"name": "X", "components": [
        {"type": "MeshFilter", "fields": {"mesh": "Meshes/Car"}}]}]})");
    EXPECT_FALSE(engine().sceneManager().LoadSceneFromJson(bad, "Bad", &error));
    EXPECT_NE(error.find("does not name a mesh"), std::string::npos) << error;
}

}  // namespace
}  // namespace nl
