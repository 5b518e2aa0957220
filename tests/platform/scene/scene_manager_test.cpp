// Switching scenes by name, at once, from inside a frame and in the background.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/scene_test_support.h"

namespace nl::scenetest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The creation and destruction calls only: the per-frame ones are noise to these tests.
std::vector<std::string> WakesAndDestroys() {
    // Picks out of the event list what ends in ".Awake" or ".OnDestroy", still in the order
    // recorded, so a test can compare an exact sequence however many frames ran.
    std::vector<std::string> out;
    for (const auto& e : Events())
        if (e.ends_with(".Awake") || e.ends_with(".OnDestroy")) out.push_back(e);
    return out;
}

// Records its hooks under the name of its object, so one type serves both scenes and the lists
// show which object was called. The scene files below name it as a component type.
class TestSceneProbe : public Behaviour {
    NL_COMPONENT(TestSceneProbe, Behaviour)
public:
    // Empty means no request, and Update then records nothing.
    std::string loadOnUpdate;  // a scene to switch to from the first Update
    static void Reflect(TypeBuilder<TestSceneProbe>& t) { t.Field("loadOnUpdate", &TestSceneProbe::loadOnUpdate); }
    void Awake() override { Record(gameObject()->name + ".Awake"); }
    void Update() override {
        if (loadOnUpdate.empty()) return;
        // Empties the field before asking for the switch, so the request is made once however many
        // more Updates this probe gets.
        std::string target = std::exchange(loadOnUpdate, {});
        EXPECT_TRUE(SceneManager::Load(target));
        // The scene name is read after Load has returned, which shows whether the switch has
        // already happened or still waits.
        Record(gameObject()->name + ".Update after LoadScene in " + SceneManager::ActiveScene().name);
    }
    void LateUpdate() override { Record(gameObject()->name + ".LateUpdate in " + SceneManager::ActiveScene().name); }
    void OnDestroy() override { Record(gameObject()->name + ".OnDestroy"); }
};
NL_REGISTER_COMPONENT(TestSceneProbe, 0)

class SceneManagerTest : public SceneTest {
protected:
    // Only writes the files: no scene is loaded here, so each test picks its own starting scene.
    // Button and Finish carry no probe and never show up in the events.
    void SetUp() override {
        WriteAsset("scenes/Menu.json", R"({"objects": [
            {"name": "MenuRoot", "components": [{"type": "TestSceneProbe"}], "children": [{"name": "Button"}]}]})");
        WriteAsset("scenes/Track.json", R"({"objects": [
            {"name": "TrackRoot", "components": [{"type": "TestSceneProbe"}]}, {"name": "Finish"}]})");
    }
    SceneManager& scenes() { return engine().sceneManager(); }
    // Frames until the operation reaches `progress` or ends; the worker thread reads the file meanwhile.
    std::vector<float> RunUntil(AsyncOperation& op, float progress) {
        // One progress reading per frame, taken after the frame. The result is empty if the
        // operation had already ended or reached `progress`.
        std::vector<float> seen;
        // The cap turns a load that never finishes into failed checks in the caller instead of a
        // hang. A `progress` of 2.0 lies above the final 1.0, so such a call stops only once the
        // operation is done.
        for (int i = 0; i < 20000 && !op.isDone() && op.progress() < progress; ++i) {
            Frame();
            seen.push_back(op.progress());
            // Frames here take no real time of their own, so the sleep gives the worker thread a
            // chance to read the file. From 0.1 on the loop runs at full speed.
            if (op.progress() < 0.1f) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return seen;
    }
};

TEST_F(SceneManagerTest, LoadSceneReplacesTheActiveSceneAndKeepsWhatAsked) {
    ASSERT_TRUE(scenes().LoadScene("Menu"));
    EXPECT_EQ(scenes().GetActiveScene().name, "Menu");
    GameObject* menuRoot = GameObject::Find("MenuRoot");
    ASSERT_NE(menuRoot, nullptr);
    // Held as a Ref because it is tested after its object is destroyed; it must then read as
    // false, which a plain pointer could not show.
    Ref<GameObject> button(GameObject::Find("MenuRoot/Button"));
    GameObject* music = GameObject::Create("Music");
    music->AddComponent<TestSceneProbe>();
    DontDestroyOnLoad(music);
    Frame();
    // Drops everything recorded while setting up, so the next list holds only what the switch
    // itself causes.
    Events().clear();

    ASSERT_TRUE(scenes().LoadScene("Track"));
    // No frame runs between the call and this check: outside a frame LoadScene switches before it
    // returns, the old scene's OnDestroy first, then the new one's Awake. Music also has a probe,
    // so its absence from the list shows it was not touched.
    EXPECT_THAT(Events(), ElementsAre("MenuRoot.OnDestroy", "TrackRoot.Awake"));
    EXPECT_EQ(scenes().GetActiveScene().name, "Track");
    EXPECT_FALSE(button);
    EXPECT_EQ(GameObject::Find("MenuRoot"), nullptr);
    EXPECT_EQ(GameObject::Find("Music"), music);
    EXPECT_NE(GameObject::Find("Finish"), nullptr);
    Frame();
    // Loading again brings a fresh copy; the kept object still stays.
    Events().clear();
    // Naming the scene that is already active is not ignored: the old TrackRoot is destroyed and
    // another one wakes.
    ASSERT_TRUE(scenes().LoadScene("Track"));
    EXPECT_THAT(Events(), ElementsAre("TrackRoot.OnDestroy", "TrackRoot.Awake"));
    EXPECT_EQ(GameObject::Find("Music"), music);
    Simulate(0.1f);
}

TEST_F(SceneManagerTest, LoadSceneFromAnUpdateSwitchesAtTheEndOfThatFrame) {
    ASSERT_TRUE(scenes().LoadScene("Menu"));
    GameObject::Find("MenuRoot")->GetComponent<TestSceneProbe>()->loadOnUpdate = "Track";
    Events().clear();
    Frame();
    // Both hooks still see Menu after the request, and the switch follows LateUpdate within the
    // same Frame call. TrackRoot wakes too late to get a LateUpdate in this frame.
    EXPECT_THAT(Events(), ElementsAre("MenuRoot.Update after LoadScene in Menu", "MenuRoot.LateUpdate in Menu",
                                      "MenuRoot.OnDestroy", "TrackRoot.Awake"));
    EXPECT_EQ(scenes().GetActiveScene().name, "Track");
    Events().clear();
    Frame();
    // The first full frame of the new scene. TrackRoot's Update also runs but is silent, as its
    // `loadOnUpdate` is empty.
    EXPECT_THAT(Events(), ElementsAre("TrackRoot.LateUpdate in Track"));
}

TEST_F(SceneManagerTest, AMissingSceneIsAnErrorAndTheCurrentSceneStays) {
    ASSERT_TRUE(scenes().LoadScene("Menu"));
    Events().clear();
    LogCapture log;
    EXPECT_FALSE(scenes().LoadScene("Nowhere"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, (assets() / "scenes" / "Nowhere.json").string()));
    // Followed as a path this would lead to the existing Track.json, so the refusal is about the
    // form of the name, not a missing file.
    EXPECT_FALSE(scenes().LoadScene("../scenes/Track"));
    EXPECT_EQ(scenes().GetActiveScene().name, "Menu");
    EXPECT_NE(GameObject::Find("MenuRoot"), nullptr);

    auto op = scenes().LoadSceneAsync("Nowhere");
    RunUntil(*op, 2.0f);
    // A failed operation counts as done too, so code that waits must look at failed() as well.
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_THAT(op->error(), HasSubstr("Nowhere.json"));
    EXPECT_EQ(scenes().GetActiveScene().name, "Menu");
    EXPECT_NE(GameObject::Find("MenuRoot"), nullptr);
    // Events were cleared before the first attempt, so this covers all three failed loads: nothing
    // woke and nothing of Menu was destroyed.
    EXPECT_THAT(WakesAndDestroys(), IsEmpty());
}

TEST_F(SceneManagerTest, LoadSceneAsyncRisesToNinetyPercentWaitsForActivationThenFinishes) {
    // Enough objects to take several frames to build.
    std::string big = R"({"objects": [{"name": "BigRoot", "components": [{"type": "TestSceneProbe"}]})";
    // With BigRoot this makes 701 objects, the last one named Cone699. Only BigRoot has a probe,
    // which keeps the expected events short.
    for (int i = 0; i < 700; ++i) big += R"(, {"name": "Cone)" + std::to_string(i) + R"("})";
    big += "]}";
    WriteAsset("scenes/Big.json", big);
    ASSERT_TRUE(scenes().LoadScene("Menu"));
    Events().clear();

    auto op = scenes().LoadSceneAsync("Big");
    // Set before any frame runs, so the load has no chance to activate first.
    op->allowSceneActivation = false;
    EXPECT_EQ(op->progress(), 0.0f);
    EXPECT_FALSE(op->isDone());

    std::vector<float> seen = RunUntil(*op, 0.9f);
    ASSERT_FALSE(seen.empty());
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]) << "progress went back at frame " << i;
    int between = 0;
    // Counts frames that ended strictly between 0.1 and 0.9. Building everything in a single frame
    // would jump over that range and leave the count at 0.
    for (float p : seen) between += p > 0.1f && p < 0.9f ? 1 : 0;
    EXPECT_GE(between, 1) << "building 700 objects should show progress on the way";

    // Held at 0.9 while activation is not allowed; the old scene is still the one that runs.
    Simulate(0.1f);
    // Five frames have passed since 0.9 was reached.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(scenes().GetActiveScene().name, "Menu");
    // Objects of the waiting scene exist by now, but Find does not see them and none of their
    // hooks has been called.
    EXPECT_EQ(GameObject::Find("BigRoot"), nullptr);
    EXPECT_THAT(EventsWith("BigRoot"), IsEmpty());
    EXPECT_THAT(WakesAndDestroys(), IsEmpty());

    op->allowSceneActivation = true;
    // A single frame after permission is enough to finish.
    Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(scenes().GetActiveScene().name, "Big");
    // Cone699 is the last entry in the file, so finding it shows that the list was built to its
    // end.
    EXPECT_NE(GameObject::Find("Cone699"), nullptr);
    EXPECT_EQ(GameObject::Find("MenuRoot"), nullptr);
    EXPECT_THAT(WakesAndDestroys(), ElementsAre("MenuRoot.OnDestroy", "BigRoot.Awake"));
}

TEST_F(SceneManagerTest, ABadSceneLoadedInTheBackgroundLeavesTheCurrentOne) {
    // The first object is valid and the second names an unknown type, so the load fails with Half
    // already read.
    WriteAsset("scenes/Bad.json", R"({"objects": [{"name": "Half", "components": [{"type": "TestSceneProbe"}]},
                                                  {"components": [{"type": "TestNoSuchType"}]}]})");
    ASSERT_TRUE(scenes().LoadScene("Menu"));
    const size_t before = engine().objectCount();
    LogCapture log;
    auto op = scenes().LoadSceneAsync("Bad");
    RunUntil(*op, 2.0f);
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    // The error gives the place in the file: second object, first component, its type.
    EXPECT_THAT(op->error(), HasSubstr("/objects/1/components/0/type"));
    EXPECT_EQ(scenes().GetActiveScene().name, "Menu");
    EXPECT_EQ(GameObject::Find("Half"), nullptr);
    // An equal count shows that Half was thrown away with the failed load, which Find alone could
    // not tell.
    EXPECT_EQ(engine().objectCount(), before);
}

TEST_F(SceneManagerTest, QuittingWhileASceneWaitsForActivationIsClean) {
    ASSERT_TRUE(scenes().LoadScene("Menu"));
    auto op = scenes().LoadSceneAsync("Track");
    op->allowSceneActivation = false;
    RunUntil(*op, 0.9f);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    Events().clear();
    // `op` is still held here, so the operation outlives the engine that started it.
    ResetEngine();  // the staged scene never woke: it gets no calls; the running one does
    EXPECT_THAT(Events(), ElementsAre("MenuRoot.OnDestroy"));
}

}  // namespace
}  // namespace nl::scenetest
