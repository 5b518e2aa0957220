// Scene controls calling named operations: persistent calls from scene files, listeners from code.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/engine.h"
#include "platform/scene/event.h"
#include "platform/scene/scene_manager.h"

namespace nl {

// Checks that an event can call operations by name from scene data as well as listeners added in
// code. The target offers four operations through Reflect, and the source exposes two events as
// fields that a scene can fill. SceneWithCalls builds a scene with one of each, so a test supplies
// just the calls. Loading resolves the object reference, component type, operation and argument of
// a call, and Invoke then runs them.
class TestEventTarget : public Behaviour {
    NL_COMPONENT(TestEventTarget, Behaviour)
public:
    int pauses = 0;
    // Starts at a value no call in these tests passes, so a missing call cannot look like a
    // successful one.
    int lastInt = -1;
    float lastFloat = -1;
    std::string lastName;
    void Pause() { ++pauses; }
    void Select(int i) { lastInt = i; }
    void SetVolume(float v) { lastFloat = v; }
    void Rename(std::string n) { lastName = std::move(n); }
    static void Reflect(TypeBuilder<TestEventTarget>& t) {
        // Scene data finds an operation by the string given here. The four differ in parameter
        // type, so argument handling is covered for none, int, float and string.
        t.Method("Pause", &TestEventTarget::Pause)
            .Method("Select", &TestEventTarget::Select)
            .Method("SetVolume", &TestEventTarget::SetVolume)
            .Method("Rename", &TestEventTarget::Rename);
    }
};
NL_REGISTER_COMPONENT(TestEventTarget, 0)

class TestEventSource : public Behaviour {
    NL_COMPONENT(TestEventSource, Behaviour)
public:
    Event<> onClick;
    Event<float> onValueChanged;
    static void Reflect(TypeBuilder<TestEventSource>& t) {
        // These names are the keys under "fields" in the scene and also appear in the error paths
        // checked below.
        t.Field("onClick", &TestEventSource::onClick).Field("onValueChanged", &TestEventSource::onValueChanged);
    }
};
NL_REGISTER_COMPONENT(TestEventSource, 0)

namespace {

// The button is the second object and the source its first component, which is where
// /objects/1/components/0 in the expected errors comes from. Changing the layout changes those
// paths.
nlohmann::json SceneWithCalls(nlohmann::json onClick, nlohmann::json onValue = nlohmann::json::array()) {
    return {{"objects",
             {{{"id", "target"}, {"name", "Target"}, {"components", {{{"type", "TestEventTarget"}}}}},
              {{"id", "button"},
               {"name", "Button"},
               {"components",
                {{{"type", "TestEventSource"}, {"fields", {{"onClick", onClick}, {"onValueChanged", onValue}}}}}}}}}};
}

TEST(EventTest, PersistentCallsFromTheSceneReachTheirOperations) {
    Engine engine;
    auto call = [](const char* method, nlohmann::json arg = nullptr) {
        nlohmann::json c = {{"target", {{"ref", "target"}}}, {"type", "TestEventTarget"}, {"method", method}};
        // Leaving the key out differs from giving a value: without it the operation receives what
        // the event is invoked with.
        if (!arg.is_null()) c["argument"] = arg;
        return c;
    };
    std::string error;
    ASSERT_TRUE(engine.sceneManager().LoadSceneFromJson(
        SceneWithCalls({call("Pause"), call("Select", 3), call("Rename", "Ana")}, {call("SetVolume")}), "S", &error))
        << error;
    auto* source = FindObjectOfType<TestEventSource>();
    auto* target = FindObjectOfType<TestEventTarget>();
    int fromCode = 0;
    // Runs beside the three calls loaded from the scene, so two invocations give 2 for the
    // listener and 2 for the pauses.
    source->onClick.AddListener([&] { ++fromCode; });
    source->onClick.Invoke();
    source->onClick.Invoke();
    EXPECT_EQ(target->pauses, 2);
    EXPECT_EQ(target->lastInt, 3);
    EXPECT_EQ(target->lastName, "Ana");
    EXPECT_EQ(fromCode, 2);
    source->onValueChanged.Invoke(0.25f);  // no fixed argument: the slider's value goes through
    EXPECT_FLOAT_EQ(target->lastFloat, 0.25f);

    // Copies call the copy's targets when the target is inside the copied hierarchy, the original's otherwise.
    GameObject* copy = Instantiate(source->gameObject());
    copy->GetComponent<TestEventSource>()->onClick.Invoke();
    // The target lies outside the copied button, so the copy's call reached the original: 2 + 1 =
    // 3.
    EXPECT_EQ(target->pauses, 3);
    // A destroyed target is a disconnected wire, not a crash.
    DestroyImmediate(target->gameObject());
    source->onClick.Invoke();
}

TEST(EventTest, BadCallsAreErrorsWithTheirPath) {
    struct Case {
        nlohmann::json call;
        // Compared as a substring, so a case may give only the part of the message that matters to
        // it.
        const char* expected;
    };
    const Case cases[] = {
        {{{"target", {{"ref", "target"}}}, {"type", "TestEventTarget"}, {"method", "Fly"}},
         "/objects/1/components/0/fields/onClick/0/method: TestEventTarget has no operation \"Fly\""},
        {{{"target", {{"ref", "nobody"}}}, {"type", "TestEventTarget"}, {"method", "Pause"}},
         "/objects/1/components/0/fields/onClick/0/target: the reference \"nobody\" names no object"},
        {{{"target", {{"ref", "button"}}}, {"type", "TestEventTarget"}, {"method", "Pause"}},
         "has no TestEventTarget"},
        {{{"target", {{"ref", "target"}}}, {"type", "TestEventTarget"}, {"method", "Select"}, {"argument", "x"}},
         "/objects/1/components/0/fields/onClick/0/argument: does not fit the operation Select"},
        {{{"target", {{"ref", "target"}}}, {"type", "Nope"}, {"method", "Pause"}}, "unknown component type \"Nope\""},
    };
    for (const auto& c : cases) {
        // A fresh engine for each case keeps one failed load from affecting the next.
        Engine engine;
        std::string error;
        // The call is passed as a list of one, which is the 0 after onClick in the expected paths.
        EXPECT_FALSE(engine.sceneManager().LoadSceneFromJson(SceneWithCalls({c.call}), "S", &error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // The target object in the scene is valid, yet it must not exist either: a failed load
        // leaves nothing half built.
        EXPECT_EQ(FindObjectOfType<TestEventTarget>(), nullptr);
    }
}

}  // namespace
}  // namespace nl
