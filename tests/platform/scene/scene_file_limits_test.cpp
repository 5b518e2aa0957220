// Scene files that would read without end: objects nested thousands deep, and templates that contain
// themselves. Both are refused with the path of what is wrong, instead of running out of stack.
#include <gtest/gtest.h>

#include <string>

#include "platform/scene/resources.h"
#include "platform/scene/scene_file.h"
#include "scene_test_support.h"

namespace nl {
namespace {

class SceneFileLimitsTest : public scenetest::SceneTest {};

// A template whose root has `depth` levels of objects in all.
std::string NestedTemplate(int depth) {
    std::string text = R"({"object": )";
    for (int i = 1; i < depth; ++i) text += R"({"children": [)";
    text += "{}";
    for (int i = 1; i < depth; ++i) text += "]}";
    return text + "}";
}

TEST_F(SceneFileLimitsTest, ObjectsNestedPastTheLimitAreRefusedWithTheirPath) {
    struct Case {
        int depth;
        bool read;
    };
    for (const Case& c : {Case{64, true}, Case{65, false}, Case{20000, false}}) {
        SCOPED_TRACE(c.depth);
        SceneFileReader reader(engine(), "deep.json");
        GameObject* root = reader.ReadTemplate(Json::parse(NestedTemplate(c.depth)), {});
        EXPECT_EQ(root != nullptr, c.read) << reader.error();
        if (root) {
            engine().DestroyImmediate(root);
            continue;
        }
        std::string path = "/object";
        for (int i = 0; i < 64; ++i) path += "/children/0";
        EXPECT_EQ(reader.error().rfind("deep.json: " + path + ": ", 0), 0u) << reader.error();
        EXPECT_NE(reader.error().find("nested more than 64 deep"), std::string::npos) << reader.error();
    }
    // The same limit holds for a scene's objects.
    std::string scene = R"({"objects": [)" + NestedTemplate(65).substr(std::string(R"({"object": )").size());
    scene.back() = ']';
    scene += "}";
    Scene* staged = engine().CreateStagingScene("Deep");
    SceneFileReader reader(engine(), "deep.json");
    EXPECT_FALSE(reader.ReadScene(Json::parse(scene), staged));
    EXPECT_NE(reader.error().find("nested more than 64 deep"), std::string::npos) << reader.error();
    engine().DiscardStagingScene(staged);
}

TEST_F(SceneFileLimitsTest, ATemplateThatContainsItselfIsRefusedWithTheLoop) {
    struct Case {
        const char* name;
        const char* load;
        const char* loop;
    };
    WriteAsset("resources/Loop.json", R"({"object": {"name": "Loop", "children": [{"template": "Loop"}]}})");
    WriteAsset("resources/A.json", R"({"object": {"name": "A", "children": [{"template": "B"}]}})");
    WriteAsset("resources/B.json", R"({"object": {"name": "B", "children": [{"template": "A"}]}})");
    for (const Case& c : {Case{"itself", "Loop", R"("Loop" -> "Loop")"},
                          Case{"through another", "A", R"("B" -> "A" -> "B")"}}) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(engine().resources().LoadTemplate(c.load, &error), nullptr);
        EXPECT_NE(error.find("contains itself"), std::string::npos) << error;
        EXPECT_NE(error.find(c.loop), std::string::npos) << error;
    }
    // A template used twice side by side is no loop.
    WriteAsset("resources/Wheel.json", R"({"object": {"name": "Wheel"}})");
    WriteAsset("resources/Axle.json",
               R"({"object": {"name": "Axle", "children": [{"template": "Wheel"}, {"template": "Wheel"}]}})");
    std::string error;
    EXPECT_NE(engine().resources().LoadTemplate("Axle", &error), nullptr) << error;
}

}  // namespace
}  // namespace nl
