// Destroying objects and components, handles that outlive their targets, and finding things in the scene.
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_test_support.h"

namespace nl::scenetest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks when destroyed objects and components really go, what handles read afterwards, and which
// objects the search functions return. The actor records its OnDestroy under its object's name, so
// the event list shows who ended, in what order and how often. Its other callbacks let a test
// destroy things from inside a frame or in the middle of a destruction. Destroy takes effect at
// the end of the frame and DestroyImmediate before it returns, so raw pointers may be used only up
// to that point, while a Ref can still be asked later. The search tests share one small tree with
// an inactive branch.
class TestActor : public Behaviour {
    NL_COMPONENT(TestActor, Behaviour)
public:
    int updates = 0;
    std::function<void()> onUpdate, onLateUpdate, onDisable, onDestroy;
    void Update() override {
        ++updates;
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override {
        if (onLateUpdate) onLateUpdate();
    }
    void OnDisable() override {
        if (onDisable) onDisable();
    }
    void OnDestroy() override {
        // Recorded before the callback runs, so anything the callback destroys at once appears
        // after this object in the list.
        Record(gameObject()->name + ".OnDestroy");
        if (onDestroy) onDestroy();
    }
};
NL_REGISTER_COMPONENT(TestActor, 0)

// Holds handles to things that may go away, and uses them every frame the way game code does.
class TestHolder : public Behaviour {
    NL_COMPONENT(TestHolder, Behaviour)
public:
    Ref<TestActor> actor;
    Ref<GameObject> object;
    Ref<Transform> transformRef;
    // Grows by one for each handle that is still set, so a frame with three live targets adds 3.
    int seen = 0;
    void Update() override {
        // The comparison holds for a live actor; its use is that it reads the target's memory,
        // which a handle wrongly reading as set would make a read of freed memory.
        if (actor) seen += actor->updates >= 0 ? 1 : 0;
        if (object) seen += object->name.empty() ? 0 : 1;
        if (transformRef) seen += transformRef->childCount() >= 0 ? 1 : 0;
    }
};
// Order 10 puts this Update after the actor's, which is registered with 0.
NL_REGISTER_COMPONENT(TestHolder, 10)

class TestMarker : public Component {
    NL_COMPONENT(TestMarker, Component)
};
NL_REGISTER_COMPONENT(TestMarker, 0)

GameObject* Child(GameObject* parent, const std::string& name) {
    // The object starts as a root and is then moved, so it ends up after the children the parent
    // already has.
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    return go;
}

class DestroyTest : public SceneTest {};

TEST_F(DestroyTest, DestroyWaitsForTheEndOfTheFrame) {
    GameObject* doomed = GameObject::Create("Doomed");
    auto* doomedActor = doomed->AddComponent<TestActor>();
    auto* killer = GameObject::Create("Killer")->AddComponent<TestActor>();
    Ref<GameObject> handle(doomed);
    bool reachableLater = false;
    killer->onUpdate = [&] {
        // Asks through the handle, so the callback stays harmless in a frame where the target is
        // already gone.
        if (handle) Destroy(handle.get());
    };
    // LateUpdate comes after Update in the same frame, so this looks at the object after its
    // destruction was requested but before it is carried out.
    killer->onLateUpdate = [&] { reachableLater = handle && GameObject::Find("Doomed") == handle.get(); };
    Frame();
    EXPECT_TRUE(reachableLater) << "the object must stay usable for the rest of the frame";
    EXPECT_FALSE(handle);
    EXPECT_EQ(GameObject::Find("Doomed"), nullptr);
    EXPECT_THAT(Events(), ElementsAre("Doomed.OnDestroy"));
    (void)doomedActor;
}

TEST_F(DestroyTest, DestroyImmediateIsAtOnceAndTakesTheChildren) {
    GameObject* parent = GameObject::Create("Parent");
    parent->AddComponent<TestActor>();
    GameObject* child = Child(parent, "Kid");
    child->AddComponent<TestActor>();
    // The handles are taken before the destruction, since the raw pointers must not be used after
    // it.
    Ref<GameObject> parentRef(parent), childRef(child);
    Ref<TestActor> childActor(child->GetComponent<TestActor>());
    DestroyImmediate(parent);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(childActor);
    // The parent's OnDestroy comes before the child's, and no frame has run yet.
    EXPECT_THAT(Events(), ElementsAre("Parent.OnDestroy", "Kid.OnDestroy"));
    EXPECT_EQ(GameObject::Find("Kid"), nullptr);
    EXPECT_TRUE(engine().activeScene().rootObjects().empty());
    // A frame over the emptied scene would trip over any entry still pointing at the destroyed
    // objects.
    Frame();
}

TEST_F(DestroyTest, DestroyingAParentDestroysItsChildren) {
    GameObject* parent = GameObject::Create("Parent");
    GameObject* child = Child(parent, "Kid");
    GameObject* grandchild = Child(child, "Grandkid");
    grandchild->AddComponent<TestActor>();
    Ref<GameObject> g(grandchild);
    Destroy(parent);
    Frame();
    EXPECT_FALSE(g);
    // Of the three objects only the grandchild has an actor, so one record proves that destruction
    // reached two levels down.
    EXPECT_THAT(Events(), ElementsAre("Grandkid.OnDestroy"));
}

TEST_F(DestroyTest, HandlesInOtherComponentsReadEmptyAfterTheTargetGoes) {
    GameObject* target = GameObject::Create("Target");
    auto* actor = target->AddComponent<TestActor>();
    auto* holder = GameObject::Create("Holder")->AddComponent<TestHolder>();
    holder->actor = actor;
    holder->object = target;
    holder->transformRef = target->transform();
    Frame();
    EXPECT_EQ(holder->seen, 3);
    Destroy(target);
    Frame();  // the holder runs after the actor (order 10) and still sees it: the destruction is at the end
    // Both frames counted all three handles: 3 + 3 = 6.
    EXPECT_EQ(holder->seen, 6);
    // The memory is gone now; the handles must know it (ASan would report a read of freed memory).
    Simulate(0.1f);
    // Five more frames add nothing, because each handle now tests false before its target is read.
    EXPECT_EQ(holder->seen, 6);
    EXPECT_FALSE(holder->actor);
    EXPECT_FALSE(holder->object);
    EXPECT_FALSE(holder->transformRef);
    EXPECT_TRUE(holder->actor == nullptr);
}

TEST_F(DestroyTest, DestroyWithADelay) {
    GameObject* go = GameObject::Create("Later");
    Ref<GameObject> ref(go);
    Destroy(go, 0.5f);
    // Three frames of 1/8 s reach 0.375 s, short of the delay. The next one lands on exactly 0.5 s
    // and must already remove the object.
    Simulate(0.375f, 0.125f);
    EXPECT_TRUE(ref);
    Simulate(0.125f, 0.125f);
    EXPECT_FALSE(ref);
}

TEST_F(DestroyTest, DestroyingAComponentKeepsTheObject) {
    GameObject* go = GameObject::Create("Keeper");
    auto* actor = go->AddComponent<TestActor>();
    auto* marker = go->AddComponent<TestMarker>();
    Ref<TestActor> a(actor);
    Destroy(actor);
    EXPECT_EQ(go->GetComponent<TestActor>(), actor);  // still there this frame
    Frame();
    EXPECT_FALSE(a);
    // The address in actor is stale from here on; the lookup must return null instead of the old
    // pointer.
    EXPECT_EQ(go->GetComponent<TestActor>(), nullptr);
    EXPECT_EQ(go->GetComponent<TestMarker>(), marker);
    EXPECT_THAT(Events(), ElementsAre("Keeper.OnDestroy"));
    // The immediate form works for a single component too, with no frame in between, and leaves
    // the object in the scene.
    DestroyImmediate(marker);
    EXPECT_EQ(go->GetComponent<TestMarker>(), nullptr);
    EXPECT_EQ(GameObject::Find("Keeper"), go);
}

// An object always keeps its transform. Both forms of destruction are refused, and each refusal
// logs one error, hence the count of 2.
TEST_F(DestroyTest, TheTransformCannotBeDestroyedAlone) {
    GameObject* go = GameObject::Create("Solid");
    LogCapture log;
    Destroy(go->transform());
    DestroyImmediate(go->transform());
    Frame();
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
    EXPECT_EQ(GameObject::Find("Solid"), go);
    EXPECT_NE(go->transform(), nullptr);
}

// Game code cleans up in OnDestroy; destroying what is already on its way out must be harmless.
TEST_F(DestroyTest, OnDestroyMayDestroyAChildAtOnce) {
    GameObject* parent = GameObject::Create("Parent");
    auto* parentActor = parent->AddComponent<TestActor>();
    GameObject* child = Child(parent, "Kid");
    child->AddComponent<TestActor>();
    // The captured child pointer is still good here, because a parent's OnDestroy runs before its
    // children are destroyed. The child then goes inside this call, and the outer destruction must
    // not end it a second time.
    parentActor->onDestroy = [child] { DestroyImmediate(child); };
    Destroy(parent);
    Frame();
    EXPECT_THAT(Events(), ElementsAre("Parent.OnDestroy", "Kid.OnDestroy"));
    // The scene holds nothing else, so a count of 0 shows that neither object was left behind.
    EXPECT_EQ(engine().objectCount(), 0u);
    Simulate(0.1f);
}

// Belt and braces in cleanup code: destroying yourself again, at once, from your own callbacks.
TEST_F(DestroyTest, DestroyingItselfAgainFromItsOwnCallbacksStillEndsOnce) {
    GameObject* a = GameObject::Create("A");
    auto* actorA = a->AddComponent<TestActor>();
    // Re-enters the destruction of the same object while it is under way; the second request must
    // do nothing more.
    actorA->onDestroy = [a] { DestroyImmediate(a); };
    GameObject* b = GameObject::Create("B");
    auto* actorB = b->AddComponent<TestActor>();
    // Here the repeat comes one step earlier, from OnDisable, before the component has had its
    // OnDestroy.
    actorB->onDisable = [actorB] { DestroyImmediate(actorB); };
    Destroy(a);
    Destroy(actorB);
    Frame();
    // One record each, so neither ended twice. The component's end comes first although the
    // object's was requested first.
    EXPECT_THAT(Events(), ElementsAre("B.OnDestroy", "A.OnDestroy"));
    // Only the component of B was destroyed, so B itself remains.
    EXPECT_EQ(engine().objectCount(), 1u);
    EXPECT_EQ(b->GetComponent<TestActor>(), nullptr);
    Simulate(0.1f);
}

TEST_F(DestroyTest, OnDestroyMayDestroyAnotherObject) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    // This Destroy is called while the end of the frame is already being worked through. The
    // single Frame below must still carry it out, not leave it for the next one.
    a->AddComponent<TestActor>()->onDestroy = [b] { Destroy(b); };
    b->AddComponent<TestActor>();
    Destroy(a);
    Frame();
    EXPECT_THAT(Events(), ElementsAre("A.OnDestroy", "B.OnDestroy"));
    EXPECT_EQ(engine().objectCount(), 0u);
}

// ---- finding ----

// Root
//   A        tag Player
//     A1     tag Player
//   B        inactive, tag Player
//     B1     tag Player
//   C        tag Player
// Second     tag Respawn
class FindTest : public SceneTest {
protected:
    GameObject *root{}, *a{}, *a1{}, *b{}, *b1{}, *c{}, *second{};
    void SetUp() override {
        root = GameObject::Create("Root");
        a = Child(root, "A");
        a1 = Child(a, "A1");
        b = Child(root, "B");
        b1 = Child(b, "B1");
        c = Child(root, "C");
        second = GameObject::Create("Second");
        for (GameObject* go : {a, a1, b, b1, c}) go->tag = "Player";
        second->tag = "Respawn";
        for (GameObject* go : {root, a, a1, b, b1, c, second}) go->AddComponent<TestActor>();
        // Comes last, after the actors are added. B1 keeps its own active flag and is inactive
        // only through its parent.
        b->SetActive(false);
    }
    // Turns search results into names, so a failed comparison prints something readable and order
    // is checked as well.
    static std::vector<std::string> Names(const std::vector<TestActor*>& actors) {
        std::vector<std::string> out;
        for (auto* x : actors) out.push_back(x->gameObject()->name);
        return out;
    }
};

TEST_F(FindTest, FindByNameSkipsInactiveObjects) {
    EXPECT_EQ(GameObject::Find("A1"), a1);
    EXPECT_EQ(GameObject::Find("B"), nullptr);
    EXPECT_EQ(GameObject::Find("B1"), nullptr);
    // A plain name matches at any depth, while a path is followed from a root, with or without a
    // leading slash.
    EXPECT_EQ(GameObject::Find("Root/A/A1"), a1);
    EXPECT_EQ(GameObject::Find("/Root/C"), c);
    EXPECT_EQ(GameObject::Find("Root/B/B1"), nullptr);
    EXPECT_EQ(GameObject::Find("A/A1"), nullptr) << "a path starts at a root";
    EXPECT_EQ(GameObject::Find("Nobody"), nullptr);
}

TEST_F(FindTest, FindByTagSkipsInactiveObjectsInHierarchyOrder) {
    // The first match in hierarchy order is returned, a parent before its children.
    EXPECT_EQ(GameObject::FindWithTag("Player"), a);
    EXPECT_THAT(GameObject::FindGameObjectsWithTag("Player"), ElementsAre(a, a1, c));
    EXPECT_THAT(GameObject::FindGameObjectsWithTag("Respawn"), ElementsAre(second));
    EXPECT_THAT(GameObject::FindGameObjectsWithTag("Finish"), IsEmpty());
    b->SetActive(true);
    // B and B1 take their place between A1 and C, so the order follows the tree and not the time
    // of activation.
    EXPECT_THAT(GameObject::FindGameObjectsWithTag("Player"), ElementsAre(a, a1, b, b1, c));
}

TEST_F(FindTest, FindByTypeAndWalksFollowTheHierarchy) {
    EXPECT_EQ(FindObjectOfType<TestActor>(), root->GetComponent<TestActor>());
    EXPECT_THAT(Names(FindObjectsOfType<TestActor>()), ElementsAre("Root", "A", "A1", "C", "Second"));
    // With true, inactive objects are included, so B and B1 appear at their place in the tree.
    EXPECT_THAT(Names(FindObjectsOfType<TestActor>(true)), ElementsAre("Root", "A", "A1", "B", "B1", "C", "Second"));
    EXPECT_THAT(Names(root->GetComponentsInChildren<TestActor>()), ElementsAre("Root", "A", "A1", "C"));
    EXPECT_THAT(Names(root->GetComponentsInChildren<TestActor>(true)), ElementsAre("Root", "A", "A1", "B", "B1", "C"));
    // The search begins at B itself, and B is inactive, so nothing is found without the flag.
    EXPECT_EQ(b->GetComponentInChildren<TestActor>(), nullptr);
    EXPECT_EQ(b->GetComponentInChildren<TestActor>(true), b->GetComponent<TestActor>());
    // The upward search starts at the object itself, so A1's own actor wins over the one on A.
    EXPECT_EQ(a1->GetComponentInParent<TestActor>(), a1->GetComponent<TestActor>());
    EXPECT_EQ(FindObjectOfType<TestHolder>(), nullptr);

    std::vector<std::string> visited;
    engine().ForEachObject([&](GameObject* go) {
        visited.push_back(go->name);
        // C is visited before its callback returns false, so it is in the list, and Second after
        // it is not.
        return go->name != "C";  // stops the walk
    }, true);
    EXPECT_THAT(visited, ElementsAre("Root", "A", "A1", "B", "B1", "C"));
}

TEST_F(FindTest, KeptObjectsAreFoundAfterTheActiveScene) {
    GameObject* kept = GameObject::Create("Kept");
    kept->AddComponent<TestActor>();
    DontDestroyOnLoad(kept);
    GameObject* late = GameObject::Create("Late");
    late->AddComponent<TestActor>();
    // Kept was created before Late but comes last, because DontDestroyOnLoad took it out of the
    // active scene.
    EXPECT_THAT(Names(FindObjectsOfType<TestActor>()), ElementsAre("Root", "A", "A1", "C", "Second", "Late", "Kept"));
    EXPECT_EQ(GameObject::Find("Kept"), kept);
}

TEST_F(FindTest, DestroyedObjectsAreNotFound) {
    // A1 goes with its parent, so the fixture's a and a1 both dangle after this line.
    DestroyImmediate(a);
    EXPECT_EQ(GameObject::Find("A1"), nullptr);
    EXPECT_THAT(GameObject::FindGameObjectsWithTag("Player"), ElementsAre(c));
    EXPECT_THAT(Names(FindObjectsOfType<TestActor>(true)), ElementsAre("Root", "B", "B1", "C", "Second"));
}

}  // namespace
}  // namespace nl::scenetest
