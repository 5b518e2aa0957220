// Lifecycle hooks, execution order and the order of one frame.
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/time.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_test_support.h"

namespace nl::scenetest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records every hook as "<object>.<Hook>"; optional actions let a test act from inside the frame.
class TestLifeProbe : public Behaviour {
    NL_COMPONENT(TestLifeProbe, Behaviour)
public:
    // Runs after the record of Update, so whatever it causes appears later in the event list.
    std::function<void(TestLifeProbe&)> onUpdate;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override {
        Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

protected:
    // Uses the object's name, so two probes on one object write identical entries and can be told
    // apart only by how many there are.
    void Note(const char* hook) { Record(gameObject()->name + "." + hook); }
};
NL_REGISTER_COMPONENT(TestLifeProbe, 0)

// The interface of a race must be up before the manager that drives it: a lower order runs first.
class TestOrderUI : public TestLifeProbe {
    NL_COMPONENT(TestOrderUI, TestLifeProbe)
};
// The second argument is the execution order; -100 comes before the manager's 0 below.
NL_REGISTER_COMPONENT(TestOrderUI, -100)

class TestOrderManager : public TestLifeProbe {
    // Shares order 0 with the plain probe, so between those two the order of creation decides.
    NL_COMPONENT(TestOrderManager, TestLifeProbe)
};
NL_REGISTER_COMPONENT(TestOrderManager, 0)

// Notes which part of the frame it is in, with the frame time Time reports there.
class TestFramePhases : public Behaviour {
    NL_COMPONENT(TestFramePhases, Behaviour)
public:
    int fixedSteps = 0;
    std::vector<float> fixedDeltas;
    void Start() override {
        // The routine and the invocation are started here, before the first fixed step, so one
        // complete frame has to pass before a frame shows the full sequence.
        StartCoroutine(Loop());
        // With a delay and a period of 0 the invocation comes once in a frame, not over and over
        // within it.
        InvokeRepeating("Tick", [] { Record("Invoke"); }, 0, 0);
    }
    void FixedUpdate() override {
        ++fixedSteps;
        // Read inside the step on purpose: here the value is the fixed step, while Update sees the
        // length of the frame.
        fixedDeltas.push_back(Time::deltaTime());
        Record("FixedUpdate");
    }
    // The delta becomes part of the text, so a test must build its expected string with
    // std::to_string as well.
    void Update() override { Record("Update dt=" + std::to_string(Time::deltaTime())); }
    void LateUpdate() override { Record("LateUpdate"); }

private:
    Coroutine Loop() {
        for (;;) {
            // The first pass records nothing before this wait, so starting the loop leaves no
            // entry in the list.
            co_await NextFrame();
            Record("Routine");
        }
    }
};
NL_REGISTER_COMPONENT(TestFramePhases, 0)

class LifecycleTest : public SceneTest {};

TEST_F(LifecycleTest, AwakeAndOnEnableAtCreationThenStartBeforeTheFirstFixedUpdate) {
    GameObject* go = GameObject::Create("A");
    go->AddComponent<TestLifeProbe>();
    EXPECT_THAT(Events(), ElementsAre("A.Awake", "A.OnEnable"));
    // A frame of 0.02 s is as long as one fixed step, so exactly one FixedUpdate is expected.
    Frame(0.02f);
    EXPECT_THAT(Events(), ElementsAre("A.Awake", "A.OnEnable", "A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate"));
    Events().clear();
    Frame(0.02f);
    // Start is missing in the second frame because it comes once in a behaviour's life.
    EXPECT_THAT(Events(), ElementsAre("A.FixedUpdate", "A.Update", "A.LateUpdate"));
}

TEST_F(LifecycleTest, InactiveObjectIsNotAwokenUntilActivatedAndADisabledComponentGetsOnlyAwake) {
    GameObject* go = GameObject::Create("Sleeper");
    // Must come before the components are added, since adding one to an active object wakes it at
    // once.
    go->SetActive(false);
    auto* enabledProbe = go->AddComponent<TestLifeProbe>();
    auto* disabledProbe = go->AddComponent<TestOrderManager>();
    disabledProbe->SetEnabled(false);
    Simulate(0.1f);
    // Five frames have passed and neither component got a hook, not even Awake.
    EXPECT_THAT(Events(), IsEmpty());
    EXPECT_FALSE(enabledProbe->awoken());

    go->SetActive(true);
    // Both are awoken; only the enabled one is enabled.
    EXPECT_THAT(Events(), ElementsAre("Sleeper.Awake", "Sleeper.OnEnable", "Sleeper.Awake"));
    Events().clear();
    Frame();
    EXPECT_THAT(Events(), ElementsAre("Sleeper.Start", "Sleeper.FixedUpdate", "Sleeper.Update", "Sleeper.LateUpdate"));

    Events().clear();
    disabledProbe->SetEnabled(true);
    EXPECT_THAT(Events(), ElementsAre("Sleeper.OnEnable"));  // no second Awake
    Events().clear();
    Frame();
    // The late-enabled one starts on the next frame, before its first FixedUpdate.
    EXPECT_THAT(Events(), ElementsAre("Sleeper.Start", "Sleeper.FixedUpdate", "Sleeper.FixedUpdate", "Sleeper.Update",
                                      "Sleeper.Update", "Sleeper.LateUpdate", "Sleeper.LateUpdate"));
}

TEST_F(LifecycleTest, ObjectsCreatedDuringAFrameStartAndUpdateFromTheNextFrame) {
    GameObject* spawner = GameObject::Create("Spawner");
    auto* probe = spawner->AddComponent<TestLifeProbe>();
    bool spawned = false;
    probe->onUpdate = [&](TestLifeProbe&) {
        // Without this guard each further Update would create another child, and the second frame
        // would record more than one.
        if (spawned) return;
        spawned = true;
        GameObject::Create("Child")->AddComponent<TestLifeProbe>();
    };
    Frame();
    // Waking happens inside AddComponent, but the LateUpdate of the same frame already passes the
    // child by.
    EXPECT_THAT(EventsWith("Child."), ElementsAre("Child.Awake", "Child.OnEnable"));
    Frame();
    EXPECT_THAT(EventsWith("Child."), ElementsAre("Child.Awake", "Child.OnEnable", "Child.Start", "Child.FixedUpdate",
                                                 "Child.Update", "Child.LateUpdate"));
}

TEST_F(LifecycleTest, LowerExecutionOrderRunsFirstWhateverTheCreationOrder) {
    // Created one after the other: each wakes at once, but Start and Update follow the order numbers.
    GameObject::Create("Manager")->AddComponent<TestOrderManager>();
    GameObject::Create("UI")->AddComponent<TestOrderUI>();
    Events().clear();
    Frame();
    // The phases are complete for both objects before the next begins: both Starts, then both
    // FixedUpdates, and so on.
    EXPECT_THAT(Events(), ElementsAre("UI.Start", "Manager.Start", "UI.FixedUpdate", "Manager.FixedUpdate",
                                      "UI.Update", "Manager.Update", "UI.LateUpdate", "Manager.LateUpdate"));

    // Woken together (one activation), Awake follows the order numbers as well.
    Events().clear();
    GameObject* root = GameObject::Create("Root");
    root->SetActive(false);
    GameObject* manager = GameObject::Create("Manager2");
    // Must happen before the component is added. The new object is active as a root, so a
    // component added earlier would wake at once and the joint activation would not be tested.
    manager->transform()->SetParent(root->transform());
    manager->AddComponent<TestOrderManager>();
    GameObject* ui = GameObject::Create("UI2");
    ui->transform()->SetParent(root->transform());
    ui->AddComponent<TestOrderUI>();
    root->SetActive(true);
    // Each component gets Awake and OnEnable as a pair before the next one wakes; the two hooks
    // are not separate passes over the group.
    EXPECT_THAT(Events(), ElementsAre("UI2.Awake", "UI2.OnEnable", "Manager2.Awake", "Manager2.OnEnable"));
}

TEST_F(LifecycleTest, SameOrderRunsInCreationOrder) {
    for (const char* name : {"First", "Second", "Third"}) GameObject::Create(name)->AddComponent<TestLifeProbe>();
    Events().clear();
    Frame();
    // The four are Start, FixedUpdate, Update and LateUpdate, as Awake and OnEnable were cleared
    // above.
    EXPECT_EQ(EventsWith("First.").size(), 4u);
    std::vector<std::string> updates;
    for (const auto& e : Events())
        if (e.ends_with(".Update")) updates.push_back(e);
    EXPECT_THAT(updates, ElementsAre("First.Update", "Second.Update", "Third.Update"));
}

// Each way of switching a behaviour off: it gets OnDisable, no per-frame calls while off, and OnEnable
// (without a second Awake or Start) when switched back on.
struct SwitchCase {
    const char* name;
    // Gets both objects and the behaviour so that one signature fits each way of switching; a case
    // uses the one it needs. It must be reversible, since the test calls it with false and then
    // with true.
    std::function<void(GameObject* parent, GameObject* object, Behaviour* b, bool on)> apply;
};

class LifecycleSwitchTest : public LifecycleTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(LifecycleSwitchTest, OffMeansNoFrameCallsAndOnAgainMeansOnEnableOnly) {
    GameObject* parent = GameObject::Create("Parent");
    GameObject* object = GameObject::Create("Obj");
    object->transform()->SetParent(parent->transform());
    auto* probe = object->AddComponent<TestLifeProbe>();
    // Gets Start out of the way, so that a second Start after switching on again would show up as
    // an extra entry.
    Frame();
    Events().clear();

    GetParam().apply(parent, object, probe, false);
    EXPECT_THAT(Events(), ElementsAre("Obj.OnDisable"));
    Simulate(0.1f);
    // Still the single OnDisable after five frames, so no frame hook ran while it was off.
    EXPECT_THAT(Events(), ElementsAre("Obj.OnDisable"));

    Events().clear();
    GetParam().apply(parent, object, probe, true);
    EXPECT_THAT(Events(), ElementsAre("Obj.OnEnable"));
    Frame();
    // OnEnable is left from before the frame; what follows is an ordinary frame without Awake or
    // Start.
    EXPECT_THAT(Events(), ElementsAre("Obj.OnEnable", "Obj.FixedUpdate", "Obj.Update", "Obj.LateUpdate"));
}

INSTANTIATE_TEST_SUITE_P(
    Switches, LifecycleSwitchTest,
    ::testing::Values(SwitchCase{"DisableBehaviour", [](GameObject*, GameObject*, Behaviour* b, bool on) { b->SetEnabled(on); }},
                      SwitchCase{"DeactivateObject", [](GameObject*, GameObject* o, Behaviour*, bool on) { o->SetActive(on); }},
                      SwitchCase{"DeactivateParent", [](GameObject* p, GameObject*, Behaviour*, bool on) { p->SetActive(on); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifecycleTest, ActivatingAnObjectUnderAnInactiveParentWakesNothing) {
    GameObject* parent = GameObject::Create("Parent");
    parent->SetActive(false);
    GameObject* child = GameObject::Create("Kid");
    child->transform()->SetParent(parent->transform());
    child->SetActive(false);
    child->AddComponent<TestLifeProbe>();
    // Sets the child's own flag, but the parent still holds it inactive, so nothing may wake yet.
    child->SetActive(true);
    EXPECT_FALSE(child->activeInHierarchy());
    Frame();
    EXPECT_THAT(Events(), IsEmpty());
    // The child is not touched again: waking it now relies on the flag it was given earlier.
    parent->SetActive(true);
    EXPECT_THAT(Events(), ElementsAre("Kid.Awake", "Kid.OnEnable"));
}

TEST_F(LifecycleTest, OnDestroyComesOnceAfterOnDisable) {
    GameObject* parent = GameObject::Create("P");
    parent->AddComponent<TestLifeProbe>();
    GameObject* child = GameObject::Create("C");
    child->transform()->SetParent(parent->transform());
    child->AddComponent<TestLifeProbe>();
    // Taken while the parent is alive, because the raw pointer is useless after the frame that
    // destroys it.
    Ref<GameObject> parentRef(parent);
    Frame();
    Events().clear();
    // Asked twice, and the child on its own too: each still goes once.
    Destroy(child);
    // The child was already asked for directly and is now covered again by its parent's
    // destruction.
    Destroy(parent);
    Destroy(parent);
    Frame();
    // The prefix keeps OnDisable and OnDestroy and drops the hooks of the last frame, which the
    // objects still take part in.
    EXPECT_THAT(EventsWith("P.On"), ElementsAre("P.OnDisable", "P.OnDestroy"));
    EXPECT_THAT(EventsWith("C.On"), ElementsAre("C.OnDisable", "C.OnDestroy"));
    Events().clear();
    // The memory is gone by now; through a handle, asking again is harmless.
    Destroy(parentRef);
    Frame();
    EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(LifecycleTest, FrameRunsFixedStepsUpdateRoutinesInvocationsThenLateUpdate) {
    auto* phases = GameObject::Create("Phases")->AddComponent<TestFramePhases>();
    Frame(0.05f);  // starts everything; 2 fixed steps, 0.01 s left over
    Events().clear();
    phases->fixedDeltas.clear();
    // The 0.01 s left from the first frame is carried over: 0.01 + 0.05 = 0.06 s, which is three
    // steps of 0.02 s.
    Frame(0.05f);  // 0.06 s accumulated: 3 fixed steps
    EXPECT_THAT(Events(), ElementsAre("FixedUpdate", "FixedUpdate", "FixedUpdate",
                                      "Update dt=" + std::to_string(0.05f), "Routine", "Invoke", "LateUpdate"));
    // Inside FixedUpdate the frame time is the fixed step.
    EXPECT_THAT(phases->fixedDeltas, ElementsAre(0.02f, 0.02f, 0.02f));
}

struct FixedStepCase {
    const char* name;
    float frameTime;
    float timeScale;
    // Its length also sets how many frames the test runs.
    std::vector<int> stepsPerFrame;
};

class FixedStepTest : public LifecycleTest, public ::testing::WithParamInterface<FixedStepCase> {};

// At 50 ms a frame, two steps leave 0.01 s over, and the next frame then has 0.06 s for three, so
// the counts alternate. At half speed, a frame of 0.04 s adds 0.02 s of scaled time and gives one
// step.
TEST_P(FixedStepTest, StepsFollowTheAccumulatedScaledTime) {
    const FixedStepCase& c = GetParam();
    auto* phases = GameObject::Create("Phases")->AddComponent<TestFramePhases>();
    Time::SetTimeScale(c.timeScale);
    std::vector<int> steps;
    for (size_t i = 0; i < c.stepsPerFrame.size(); ++i) {
        int before = phases->fixedSteps;
        Frame(c.frameTime);
        // The counter runs on across frames, so the difference is the number of steps in this
        // frame alone.
        steps.push_back(phases->fixedSteps - before);
    }
    EXPECT_EQ(steps, c.stepsPerFrame);
    const float frames = static_cast<float>(c.stepsPerFrame.size());
    // The two clocks part when time is scaled: the half-speed case ends at 4 * 0.04 * 0.5 = 0.08 s
    // scaled and 0.16 s unscaled. The tolerance covers rounding in the summed frame times.
    EXPECT_NEAR(Time::time(), frames * c.frameTime * c.timeScale, 1e-4f);
    EXPECT_NEAR(Time::unscaledTime(), frames * c.frameTime, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FixedStepTest,
    ::testing::Values(FixedStepCase{"Frames50ms", 0.05f, 1, {2, 3, 2, 3, 2, 3}},
                      FixedStepCase{"Frames20ms", 0.02f, 1, {1, 1, 1, 1}},
                      FixedStepCase{"Frames10ms", 0.01f, 1, {0, 1, 0, 1}},
                      FixedStepCase{"HalfSpeed", 0.04f, 0.5f, {1, 1, 1, 1}},
                      FixedStepCase{"Paused", 0.05f, 0, {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifecycleTest, PausedFramesStillUpdateWithZeroDeltaTime) {
    GameObject::Create("A")->AddComponent<TestLifeProbe>();
    // Uses up Start and moves the clock off zero, so that the comparison of times below means
    // something.
    Frame();
    Time::SetTimeScale(0);
    Events().clear();
    const float before = Time::time();
    Frame(0.05f);
    // FixedUpdate is missing because a paused frame adds nothing to the time that fixed steps are
    // taken from, even though the frame lasts 0.05 s.
    EXPECT_THAT(Events(), ElementsAre("A.Update", "A.LateUpdate"));
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    EXPECT_EQ(Time::time(), before);
}

}  // namespace
}  // namespace nl::scenetest
