// Transform: world and local conversions under a moved, turned and scaled parent, and the hierarchy.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_test_support.h"

namespace nl::scenetest {
namespace {

using ::testing::ElementsAre;

// Evaluates `actual` once and prints its components on failure. The tolerance is needed because
// turning by 90 degrees in floats leaves tiny remainders where the exact answer is 0. Being a
// macro, it reports the line of the check that failed.
#define EXPECT_VEC3(actual, ex, ey, ez)                                               \
    do {                                                                              \
        const Vector3 v_ = (actual);                                                  \
        EXPECT_TRUE(ApproxEqual(v_, Vector3(ex, ey, ez), 1e-4f))                      \
            << #actual << " = (" << v_.x << ", " << v_.y << ", " << v_.z << ")";      \
    } while (0)

// Parent at (1, 2, 3), turned 90 degrees about up (forward becomes right, right becomes back), scale 2.
class TransformTest : public SceneTest {
protected:
    // Both belong to the engine, which destroys them in TearDown; the fixture only points at them.
    Transform* parent = nullptr;
    Transform* child = nullptr;
    void SetUp() override {
        parent = GameObject::Create("Parent")->transform();
        parent->SetLocalPosition({1, 2, 3});
        parent->SetLocalEulerAngles({0, 90, 0});
        parent->SetLocalScale({2, 2, 2});
        // The child starts as a root at its default placement. Each test attaches it in its own
        // way, because how it is attached is often what is tested.
        child = GameObject::Create("Child")->transform();
    }
};

TEST_F(TransformTest, WorldAndLocalConversionsUnderATurnedScaledParent) {
    child->SetParent(parent, false);
    child->SetLocalPosition({1, 0, 0});
    // A point is scaled, turned, then moved: (1, 0, 0) becomes (2, 0, 0), right turns to back and
    // gives (0, 0, -2), and adding (1, 2, 3) gives (1, 2, 1).
    EXPECT_VEC3(child->position(), 1, 2, 1);
    EXPECT_VEC3(parent->TransformPoint({1, 0, 0}), 1, 2, 1);
    EXPECT_VEC3(parent->InverseTransformPoint({1, 2, 1}), 1, 0, 0);
    // A direction is only turned, so its length stays 1 in spite of the scale.
    EXPECT_VEC3(parent->TransformDirection(Vector3::forward), 1, 0, 0);
    EXPECT_VEC3(parent->InverseTransformDirection({1, 0, 0}), 0, 0, 1);
    // A vector is turned and scaled but not moved, hence length 2 and no trace of (1, 2, 3).
    EXPECT_VEC3(parent->TransformVector(Vector3::forward), 2, 0, 0);
    EXPECT_VEC3(parent->InverseTransformVector({2, 0, 0}), 0, 0, 1);
    // The child has no rotation of its own, so its axes are the parent's turned ones.
    EXPECT_VEC3(child->forward(), 1, 0, 0);
    EXPECT_VEC3(child->right(), 0, 0, -1);
    EXPECT_VEC3(child->up(), 0, 1, 0);
    EXPECT_VEC3(child->lossyScale(), 2, 2, 2);
    EXPECT_VEC3(child->eulerAngles(), 0, 90, 0);

    child->SetPosition({1, 2, 7});
    // Worked backwards: (1, 2, 7) less the parent's position is (0, 0, 4), turning back gives (-4,
    // 0, 0), and dividing by the scale gives (-2, 0, 0).
    EXPECT_VEC3(child->localPosition(), -2, 0, 0);
    EXPECT_VEC3(child->position(), 1, 2, 7);
    child->SetRotation(Quaternion::identity);
    // To face forward in the world the child must undo the parent's 90 degrees. That is -90,
    // reported as 270.
    EXPECT_VEC3(child->localEulerAngles(), 0, 270, 0);
    EXPECT_VEC3(child->forward(), 0, 0, 1);
}

TEST_F(TransformTest, MovingAnAncestorMovesEveryDescendant) {
    child->SetParent(parent, false);
    Transform* grandchild = GameObject::Create("Grandchild")->transform();
    grandchild->SetParent(child, false);
    grandchild->SetLocalPosition({0, 0, 1});
    // The child sits on the parent's origin, so the leaf's (0, 0, 1) is doubled, turned to the
    // right and added to (1, 2, 3).
    EXPECT_VEC3(grandchild->position(), 3, 2, 3);  // cached from here on
    parent->SetLocalPosition({0, 0, 0});
    // The leaf itself was not touched. A world position kept from the earlier read would still say
    // (3, 2, 3), so a change must reach descendants at every depth.
    EXPECT_VEC3(grandchild->position(), 2, 0, 0);
    EXPECT_VEC3(child->position(), 0, 0, 0);
    // Moving the middle one after the leaf was read again.
    child->SetLocalPosition({0, 1, 0});
    // One unit up becomes two under the parent's scale, and up is unaffected by the turn.
    EXPECT_VEC3(grandchild->position(), 2, 2, 0);
    parent->SetLocalEulerAngles({0, 0, 0});
    // Without the turn the leaf's offset points forward again: (0, 0, 2) on top of the child's (0,
    // 2, 0).
    EXPECT_VEC3(grandchild->position(), 0, 2, 2);
}

TEST_F(TransformTest, SetParentKeepingTheWorldPlacement) {
    child->SetLocalPosition({5, 0, 0});
    ASSERT_TRUE(child->SetParent(parent, true));
    EXPECT_VEC3(child->position(), 5, 0, 0);
    EXPECT_VEC3(child->forward(), 0, 0, 1);
    EXPECT_VEC3(child->lossyScale(), 1, 1, 1);
    // (5, 0, 0) less (1, 2, 3) is (4, -2, -3); turned back it is (3, -2, 4), and halved (1.5, -1,
    // 2). The local scale is halved too, so that the world scale stays 1.
    EXPECT_VEC3(child->localPosition(), 1.5f, -1, 2);
    EXPECT_VEC3(child->localScale(), 0.5f, 0.5f, 0.5f);

    // And back to the root: the world placement still holds.
    ASSERT_TRUE(child->SetParent(nullptr, true));
    EXPECT_VEC3(child->localPosition(), 5, 0, 0);
    EXPECT_VEC3(child->localScale(), 1, 1, 1);
    EXPECT_EQ(child->parent(), nullptr);
}

TEST_F(TransformTest, SetParentKeepingTheLocalValues) {
    child->SetLocalPosition({5, 0, 0});
    ASSERT_TRUE(child->SetParent(parent, false));
    EXPECT_VEC3(child->localPosition(), 5, 0, 0);
    // Here the world placement gives way: a local 5 becomes 10 to the right, turned to 10 back,
    // and 3 - 10 is -7.
    EXPECT_VEC3(child->position(), 1, 2, -7);
    EXPECT_VEC3(child->lossyScale(), 2, 2, 2);
    EXPECT_EQ(child->parent(), parent);
    EXPECT_EQ(child->root(), parent);
    EXPECT_TRUE(child->IsChildOf(parent));
    // Gaining a parent takes the child off the scene's list of roots.
    EXPECT_THAT(engine().activeScene().rootObjects(), ElementsAre(parent->gameObject()));
}

TEST_F(TransformTest, SetParentRefusesACycle) {
    child->SetParent(parent);
    Transform* grandchild = GameObject::Create("Grandchild")->transform();
    grandchild->SetParent(child);
    LogCapture log;
    // The grandchild is two levels down, so the check must follow the whole chain of parents and
    // not just the direct one.
    EXPECT_FALSE(parent->SetParent(grandchild));
    EXPECT_FALSE(parent->SetParent(parent));
    // Each refusal logs one error, and the checks below show that the hierarchy is left as it was.
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
    EXPECT_EQ(parent->parent(), nullptr);
    EXPECT_EQ(grandchild->childCount(), 0);
    EXPECT_EQ(grandchild->root(), parent);
}

TEST_F(TransformTest, SiblingOrder) {
    // Keeps creation order, whatever the hierarchy does: kids[0] is a, kids[1] is b and kids[2] is
    // c throughout.
    std::vector<Transform*> kids;
    for (const char* name : {"a", "b", "c"}) {
        kids.push_back(GameObject::Create(name)->transform());
        kids.back()->SetParent(parent);
    }
    auto names = [&] {
        std::vector<std::string> out;
        for (Transform* t : parent->children()) out.push_back(t->gameObject()->name);
        return out;
    };
    EXPECT_THAT(names(), ElementsAre("a", "b", "c"));
    // Moving c to the front shifts the others back by one; they keep their order between
    // themselves.
    kids[2]->SetSiblingIndex(0);
    EXPECT_THAT(names(), ElementsAre("c", "a", "b"));
    kids[0]->SetAsLastSibling();
    EXPECT_THAT(names(), ElementsAre("c", "b", "a"));
    kids[0]->SetAsFirstSibling();
    EXPECT_THAT(names(), ElementsAre("a", "c", "b"));
    // The order is now a, c, b, so b has index 2 and index 1 holds c. Index 3 is one past the end
    // and gives null.
    EXPECT_EQ(kids[1]->GetSiblingIndex(), 2);
    EXPECT_EQ(parent->GetChild(1), kids[2]);
    EXPECT_EQ(parent->GetChild(3), nullptr);
    EXPECT_EQ(parent->Find("c"), kids[2]);

    // Roots have an order too.
    EXPECT_THAT(engine().activeScene().rootObjects(), ElementsAre(parent->gameObject(), child->gameObject()));
    // For an object without a parent the siblings are the scene's other roots, so this reorders
    // that list and pushes the parent to index 1.
    child->SetAsFirstSibling();
    EXPECT_THAT(engine().activeScene().rootObjects(), ElementsAre(child->gameObject(), parent->gameObject()));
    EXPECT_EQ(parent->GetSiblingIndex(), 1);
}

TEST_F(TransformTest, MovingUnderAnInactiveParentDeactivates) {
    parent->gameObject()->SetActive(false);
    child->SetParent(parent);
    // The child's own flag stays on while the inactive parent switches it off in the hierarchy.
    // That is why detaching it is enough to make it active again, with no SetActive call.
    EXPECT_FALSE(child->gameObject()->activeInHierarchy());
    EXPECT_TRUE(child->gameObject()->activeSelf());
    child->SetParent(nullptr);
    EXPECT_TRUE(child->gameObject()->activeInHierarchy());
}

TEST_F(TransformTest, LookAtAndRotate) {
    child->SetLocalPosition({0, 0, 0});
    // The argument is a point in the world, not a direction: seen from the origin, (10, 0, 0) lies
    // straight to the right.
    child->LookAt(Vector3(10, 0, 0));
    EXPECT_VEC3(child->forward(), 1, 0, 0);
    // Adds to the present rotation: 90 degrees from LookAt less 90 leaves the child facing
    // forward.
    child->Rotate({0, -90, 0});
    EXPECT_VEC3(child->forward(), 0, 0, 1);
    child->Translate({0, 0, 2});
    // With forward back on the world's z axis, two units along z end here whether they are taken
    // along the child's own axes or the world's.
    EXPECT_VEC3(child->position(), 0, 0, 2);
}

}  // namespace
}  // namespace nl::scenetest
