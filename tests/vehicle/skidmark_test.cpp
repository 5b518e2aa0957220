// The tyre-mark ring: spacing, strips, the ring wrap, opacity, clearing, the mesh layout and uploads.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/render/mesh.h"
#include "platform/scene/game_object.h"
#include "platform/scene/resources.h"
#include "platform/scene/scene_test_support.h"
#include "vehicle/skidmark.h"

namespace nl {
namespace {

// Lays tyre-mark sections through AddSkidMark and checks what lands in the ring, the vertex arrays
// and the mesh. AddSkidMark returns the index of the section it used, and passing that index back
// in continues the strip, while -1 starts a new one. Quad k owns vertices 4k to 4k + 3 and
// triangle indices 6k to 6k + 5, and joins section k to the one before it. New marks change only
// the component's arrays until a pre-render step uploads them, so tests of the mesh need
// DrawnFrame, while tests of the arrays do not.
const Vector3 kUp(0, 1, 0);

class SkidmarkTest : public scenetest::SceneTest {
protected:
    // Runs before each test, so every test begins with a started component and an empty ring whose
    // next slot is 0.
    void SetUp() override {
        GameObject* go = GameObject::Create("Skidmarks");
        marks_ = go->AddComponent<Skidmark>();
        Frame();  // Start
    }
    // A frame that is drawn: the mesh takes the new sections in the pre-render step.
    void DrawnFrame() {
        Frame();
        engine().RunPreRender();
    }
    Skidmark& marks() { return *marks_; }
    // A strip of `count` sections along +z, `spacing` metres apart; returns the last index.
    int Strip(int count, float spacing = 2, float z0 = 0) {
        // With the default spacing of 2 m each call makes a section of its own. A spacing under 1
        // m would extend the same section instead, and the returned index would not grow with
        // count.
        int last = -1;
        for (int i = 0; i < count; ++i) last = marks().AddSkidMark(Vector3(0, 0, z0 + i * spacing), kUp, 0.5f, last);
        return last;
    }
    // For k = 5 this looks at vertices 20 to 23. All four corners at the origin with zero alpha
    // means that the slot has no visible quad.
    bool QuadIsZero(int k) const {
        for (int v = 4 * k; v < 4 * k + 4; ++v)
            if (marks_->vertices()[v] != Vector3() || marks_->colors()[v].a != 0) return false;
        return true;
    }

    // A plain pointer to the component added in SetUp; the fixture does not delete it.
    Skidmark* marks_ = nullptr;
};

TEST_F(SkidmarkTest, StartPreparesTheRingTheMeshAndAPlainRenderer) {
    GameObject* go = marks().gameObject();
    ASSERT_NE(marks().mf(), nullptr);
    ASSERT_NE(marks().mr(), nullptr);
    EXPECT_EQ(go->GetComponents<MeshFilter>().size(), 1u);
    EXPECT_EQ(marks().mf()->mesh(), marks().marksMesh());
    ASSERT_NE(marks().marksMesh(), nullptr);
    EXPECT_TRUE(marks().marksMesh()->isDynamic());
    EXPECT_EQ(marks().mr()->shadowCastingMode, ShadowCastingMode::Off);
    EXPECT_FALSE(marks().mr()->receiveShadows);
    EXPECT_EQ(marks().mr()->lightProbeUsage, LightProbeUsage::Off);

    // 1024 sections with four vertices each give 4096, and two triangles per section give 1024 × 6
    // = 6144 indices. The arrays have their full size from the start, before any mark is laid.
    EXPECT_EQ(marks().skidmarks().size(), 1024u);
    EXPECT_EQ(marks().vertices().size(), 4096u);
    EXPECT_EQ(marks().normals().size(), 4096u);
    EXPECT_EQ(marks().tangents().size(), 4096u);
    EXPECT_EQ(marks().colors().size(), 4096u);
    EXPECT_EQ(marks().uvs().size(), 4096u);
    EXPECT_EQ(marks().triangles().size(), 6144u);
    EXPECT_EQ(marks().markIndex, 0);
    EXPECT_FALSE(marks().updated());
}

TEST_F(SkidmarkTest, TheMaterialOfTheSceneDrawsTheMarksAndExistingComponentsAreKept) {
    WriteAsset("resources/Materials/Skid.mat.json", R"({"shader": "Transparent/VertexAlpha"})");
    GameObject* go = GameObject::Create("Other marks");
    // The object stays inactive until the filter and the material are in place, so the component
    // has both when its first frame runs.
    go->SetActive(false);
    auto* filter = go->AddComponent<MeshFilter>();
    auto* s = go->AddComponent<Skidmark>();
    s->skidmarksMaterial.Set(engine().resources().Load<Material>("Materials/Skid"), "Materials/Skid");
    go->SetActive(true);
    DrawnFrame();
    // Comparing pointers shows that the filter added by hand is used, not a second one.
    EXPECT_EQ(s->mf(), filter);
    ASSERT_NE(s->mr()->material(), nullptr);
    EXPECT_EQ(s->mr()->material()->shader, "Transparent/VertexAlpha");
}

TEST_F(SkidmarkTest, SectionsCloserThanOneMetreExtendTheSameSection) {
    const struct {
        float distance;
        bool newSection;
    } cases[] = {{0, false}, {0.5f, false}, {0.999f, false}, {1.0f, true}, {1.5f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        // Each case starts a strip of its own with -1, so the section left by the case before has
        // no influence on the distance.
        const int first = marks().AddSkidMark(Vector3(10, 0, 0), kUp, 0.5f, -1);
        // The slot a new section would take. At 0.999 m the call returns first and markIndex stays
        // put; at exactly 1 m it returns this slot and markIndex moves on by one.
        const int next = marks().markIndex;
        // GROUND_OFFSET raises the stored centre, so the distance is measured from there.
        const int got = marks().AddSkidMark(Vector3(10, 0.02f, c.distance), kUp, 0.5f, first);
        EXPECT_EQ(got, c.newSection ? next : first);
        EXPECT_EQ(marks().markIndex, c.newSection ? next + 1 : next);
    }
}

TEST_F(SkidmarkTest, AStripDrawsNothingThenAFlatQuadThenTheFirstVisibleQuad) {
    const int a = marks().AddSkidMark(Vector3(0, 0, 0), kUp, 0.5f, -1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(marks().skidmarks()[0].LastIndex, -1);
    EXPECT_FALSE(marks().updated()) << "the first section of a strip has no quad";
    EXPECT_TRUE(QuadIsZero(0));

    const int b = marks().AddSkidMark(Vector3(0, 0, 2), kUp, 0.5f, a);
    EXPECT_EQ(b, 1);
    EXPECT_TRUE(marks().updated());
    const auto& v = marks().vertices();
    // A lone section has no direction, so its edges are unknown until the second one arrives. Quad
    // 1 then has the same back and front edge and covers no area, which leaves the first visible
    // piece to section 2.
    EXPECT_EQ(v[4], v[6]) << "the strip's first section took its edges from the second";
    EXPECT_EQ(v[5], v[7]);

    const int c = marks().AddSkidMark(Vector3(0, 0, 4), kUp, 0.5f, b);
    EXPECT_EQ(c, 2);
    // Quad 2, exactly: back edge from section 1, front edge from section 2, the strip running along +z
    // so its sideways direction is cross(+z, up) = −x.
    const float h = Skidmark::MARK_WIDTH / 2;
    // Corner order is back left, back right, front left, front right. The y of 0.02 is the ground
    // offset that lifts the marks off the surface.
    const Vector3 pos[4] = {{-h, 0.02f, 2}, {h, 0.02f, 2}, {-h, 0.02f, 4}, {h, 0.02f, 4}};
    const Vector2 uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(ApproxEqual(v[8 + i], pos[i]));
        EXPECT_EQ(marks().normals()[8 + i], kUp);
        EXPECT_EQ(marks().tangents()[8 + i], Vector4(-1, 0, 0, 1));
        // 0.5 × 255 = 127.5, and the fraction is cut off.
        EXPECT_EQ(marks().colors()[8 + i], Color32(0, 0, 0, 127));
        EXPECT_EQ(marks().uvs()[8 + i], uv[i]);
    }
    // Quad 2 starts at vertex 8 and at index 6 × 2 = 12. Its two triangles share the edge between
    // vertices 9 and 10.
    const int tri[6] = {8, 10, 9, 10, 11, 9};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(marks().triangles()[12 + i], tri[i]) << i;
}

TEST_F(SkidmarkTest, IntensityIsClampedAndANegativeOneLaysNothing) {
    const struct {
        float intensity;
        int alpha;  // −1: nothing laid
    } cases[] = {{1.5f, 255}, {1, 255}, {0.5f, 127}, {0.999f, 254}, {0, 0}, {-0.1f, -1}, {NAN, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intensity);
        // The z grows with markIndex, so the second section lies 105 m from the first and the
        // one-metre rule cannot merge them.
        const int last = marks().AddSkidMark(Vector3(0, 0, 100.0f * marks().markIndex), kUp, 0.5f, -1);
        const int before = marks().markIndex;
        const int got = marks().AddSkidMark(Vector3(0, 0, 100.0f * marks().markIndex + 5), kUp, c.intensity, last);
        if (c.alpha < 0) {
            EXPECT_EQ(got, -1);
            EXPECT_EQ(marks().markIndex, before);
        } else {
            ASSERT_EQ(got, before);
            EXPECT_EQ(marks().skidmarks()[got].Intensity, c.alpha);
            // Vertex 3 of the quad is on the front edge, which belongs to the new section, so it
            // shows the alpha under test.
            EXPECT_EQ(marks().colors()[4 * got + 3].a, c.alpha);
        }
    }
}

TEST_F(SkidmarkTest, BadIndicesAndBrokenContactsNeverReachTheMesh) {
    EXPECT_EQ(marks().AddSkidMark(Vector3(0, 0, 0), kUp, 0.5f, 5000), 0) << "an index outside the ring starts a strip";
    EXPECT_EQ(marks().skidmarks()[0].LastIndex, -1);
    // A point or normal that is not finite is dropped, and the given index comes back unchanged so
    // that the strip can continue from section 0. The markIndex check below proves that neither
    // call took a slot.
    EXPECT_EQ(marks().AddSkidMark(Vector3(NAN, 0, 9), kUp, 0.5f, 0), 0);
    EXPECT_EQ(marks().AddSkidMark(Vector3(0, 0, 9), Vector3(0, INFINITY, 0), 0.5f, 0), 0);
    EXPECT_EQ(marks().markIndex, 1);
    // Moving along the normal gives no sideways direction: a flat quad, not NaN.
    const int up = marks().AddSkidMark(Vector3(0, 5, 0), kUp, 0.5f, 0);
    for (int v = 4 * up; v < 4 * up + 4; ++v) EXPECT_TRUE(std::isfinite(marks().vertices()[v].x));
}

TEST_F(SkidmarkTest, TheRingWrapsAndThe1025thSectionOverwritesSlotZero) {
    // Fills slots 0 to 1023, after which markIndex has gone round to 0.
    const int last = Strip(1024);
    EXPECT_EQ(last, 1023);
    EXPECT_EQ(marks().markIndex, 0);
    EXPECT_TRUE(QuadIsZero(0)) << "slot 0 started the strip, so it had no quad";

    // 1024 × 2 m = 2048, so the strip goes on at its usual spacing. The new section in slot 0 must
    // link back to slot 1023, not start afresh.
    const int wrapped = marks().AddSkidMark(Vector3(0, 0, 2048), kUp, 0.5f, last);
    EXPECT_EQ(wrapped, 0);
    EXPECT_EQ(marks().markIndex, 1);
    // A reference, so the last check below reads slot 0 as it stands after the next mark is laid.
    const auto& s = marks().skidmarks();
    EXPECT_EQ(s[0].LastIndex, 1023);
    EXPECT_TRUE(ApproxEqual(s[0].Pos, Vector3(0, 0.02f, 2048)));
    EXPECT_EQ(marks().vertices()[0], s[1023].Posl);
    EXPECT_EQ(marks().vertices()[1], s[1023].Posr);
    EXPECT_EQ(marks().vertices()[2], s[0].Posl);
    EXPECT_EQ(marks().vertices()[3], s[0].Posr);
    // The 1026th overwrites slot 1's quad, which joined the old slot 0 to slot 1.
    marks().AddSkidMark(Vector3(0, 0, 2050), kUp, 0.5f, wrapped);
    EXPECT_TRUE(ApproxEqual(marks().vertices()[4], s[0].Posl));
}

TEST_F(SkidmarkTest, AtMostOneUploadPerFrameAndTheBoundsAreSetOnce) {
    Mesh* mesh = marks().marksMesh();
    MeshFilter* filter = marks().mf();
    // Uploads are seen from outside through two counters: the version of the mesh and the number
    // of times the filter was given a mesh.
    uint64_t version = mesh->version();
    uint64_t assigned = filter->assignCount();
    DrawnFrame();
    EXPECT_EQ(mesh->version(), version) << "nothing laid, nothing uploaded";

    int last = Strip(2);
    Frame();
    EXPECT_EQ(mesh->version(), version) << "a frame nobody draws leaves the mesh alone";
    engine().RunPreRender();
    EXPECT_EQ(filter->assignCount(), assigned + 1);
    EXPECT_FALSE(marks().updated());
    EXPECT_TRUE(marks().haveSetBounds());
    EXPECT_EQ(mesh->vertexCount(), 4096);
    EXPECT_EQ(mesh->triangles().size(), 6144u);
    EXPECT_EQ(mesh->colors32()[7].a, 127);
    EXPECT_TRUE(ApproxEqual(mesh->boundsCenter(), Vector3()));
    // Fixed bounds reaching 5000 m each way from the origin, so they need no recalculation as
    // marks are added.
    EXPECT_TRUE(ApproxEqual(mesh->boundsSize(), Vector3(10000, 10000, 10000)));
    const Vector3* storage = mesh->vertices().data();

    // One mark or fifty: the same single upload (same version step), into the same storage.
    uint64_t step[2];
    // markIndex moves on with each call, so the z values lie 2 m apart and each call takes a new
    // slot: first z = 14, then 16, 18 and so on.
    for (int n : {1, 50}) {
        version = mesh->version();
        assigned = filter->assignCount();
        for (int i = 0; i < n; ++i)
            last = marks().AddSkidMark(Vector3(0, 0, 10.0f + 2.0f * marks().markIndex), kUp, 0.5f, last);
        DrawnFrame();
        // The comparison serves as the index: 0 for one mark, 1 for fifty.
        step[n == 50] = mesh->version() - version;
        EXPECT_EQ(filter->assignCount(), assigned + 1);
    }
    EXPECT_EQ(step[0], step[1]);
    // Without this, two runs that uploaded nothing would also count as equal.
    EXPECT_GT(step[0], 0u);
    EXPECT_EQ(mesh->vertices().data(), storage);
    EXPECT_TRUE(ApproxEqual(mesh->boundsSize(), Vector3(10000, 10000, 10000)));
}

TEST_F(SkidmarkTest, ClearingHidesEveryOldMarkAndTheStripGoesOn) {
    const int last = Strip(5);
    DrawnFrame();
    marks().ClearSkidmarks();
    EXPECT_EQ(marks().marksMesh()->vertexCount(), 0);
    // The arrays must be emptied as well as the mesh, or the next upload would bring the old quads
    // back.
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(QuadIsZero(k)) << k;
    // Clearing does not rewind the ring, so indices that callers still hold stay usable: section 4
    // at z = 8 can be joined to the new one at z = 10.
    EXPECT_EQ(marks().markIndex, 5);

    const int next = marks().AddSkidMark(Vector3(0, 0, 10), kUp, 0.5f, last);
    EXPECT_EQ(next, 5);
    DrawnFrame();
    const Mesh* mesh = marks().marksMesh();
    ASSERT_EQ(mesh->vertexCount(), 4096);
    int drawn = 0;
    // Looks at the first vertex of every quad, which is enough to tell a laid quad from a cleared
    // one.
    for (int k = 0; k < Skidmark::MAX_MARKS; ++k) drawn += mesh->colors32()[4 * k].a != 0 ? 1 : 0;
    EXPECT_EQ(drawn, 1) << "only the quad laid after clearing";
    EXPECT_EQ(mesh->colors32()[4 * 5 + 2].a, 127);
}

}  // namespace
}  // namespace nl
