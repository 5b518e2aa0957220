// The resources folder: text assets and templates by path, copies of templates, and paths that try to
// leave the folder.
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/engine.h"
#include "platform/scene/resources.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/scene_test_support.h"

namespace nl::scenetest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Covers loading text assets and object templates by path from the resources folder, and what
// happens to a template's references when it is copied. SetUp writes a small set of files, in
// which a racer template refers to its own child, another template and a text asset. The tests
// load these directly, copy them with Instantiate or place them in a scene with overrides, and use
// the shared event list to see what woke. The remaining tests ask for paths that are refused,
// missing or broken, and expect null with an error that says why.
class TestRacerPart : public Behaviour {
    NL_COMPONENT(TestRacerPart, Behaviour)
public:
    int grip = 0;
    static void Reflect(TypeBuilder<TestRacerPart>& t) { t.Field("grip", &TestRacerPart::grip); }
    void Awake() override { Record(gameObject()->name + ".Awake"); }
};
NL_REGISTER_COMPONENT(TestRacerPart, 0)

class TestRacer : public Behaviour {
    // Combines references into its own hierarchy (body and part), which a copy must redirect, with
    // references to assets (spare and names), which copies share.
    NL_COMPONENT(TestRacer, Behaviour)
public:
    Ref<GameObject> body;
    Ref<TestRacerPart> part;
    // Written in files as a resource path without extension, not as an id. The path stays readable
    // beside the loaded template.
    TemplateRef spare;
    TextAssetRef names;
    static void Reflect(TypeBuilder<TestRacer>& t) {
        t.Field("body", &TestRacer::body).Field("part", &TestRacer::part).Field("spare", &TestRacer::spare).Field("names", &TestRacer::names);
    }
    void Awake() override { Record(gameObject()->name + ".Awake"); }
    void Start() override { Record(gameObject()->name + ".Start"); }
};
NL_REGISTER_COMPONENT(TestRacer, 0)

class ResourcesTest : public SceneTest {
protected:
    // Runs before each test, and only writes files; a template is built when a test or another
    // asset asks for it. In Racer.json both body and part give the id "body": the first becomes
    // the child object, the second the TestRacerPart on it.
    void SetUp() override {
        WriteAsset("resources/Names/Racers.txt", "Ada\nBea\nCy\n");
        WriteAsset("resources/Cars/Wheel.json", R"({"object": {"name": "Wheel"}})");
        WriteAsset("resources/Cars/Racer.json", R"({"object": {
            "id": "root", "name": "Racer",
            "components": [{"type": "TestRacer", "fields": {
                "body": {"ref": "body"}, "part": {"ref": "body"}, "spare": "Cars/Wheel", "names": "Names/Racers"}}],
            "children": [{"id": "body", "name": "Body", "position": [0, 1, 0],
                          "components": [{"type": "TestRacerPart", "fields": {"grip": 4}}]}]}})");
        // Something real outside the resources folder, for the paths that try to reach it.
        WriteAsset("outside.txt", "secret");
        // The outside file exists as .txt and as .json, so that LoadText and LoadTemplate would
        // each have something to find. A null result then comes from the path check and not from a
        // missing file.
        WriteAsset("outside.json", R"({"object": {"name": "Outside"}})");
    }
    Resources& resources() { return engine().resources(); }
};

TEST_F(ResourcesTest, TextAssetsLoadByPathOnce) {
    std::string error;
    TextAsset* names = resources().LoadText("Names/Racers", &error);
    ASSERT_NE(names, nullptr) << error;
    EXPECT_EQ(names->text, "Ada\nBea\nCy\n");
    EXPECT_EQ(names->name, "Racers");
    // The same pointer comes back the second time, so the asset was kept and not read into a new
    // object. The static call reaches the same store as the member call.
    EXPECT_EQ(Resources::Text("Names/Racers"), names);
}

// A template is built with its fields and references resolved, but it stays out of the scene: Find
// and FindObjectOfType miss it, the latter even when asked for inactive objects.
TEST_F(ResourcesTest, TemplatesAreDormantOriginals) {
    std::string error;
    GameObject* racer = resources().LoadTemplate("Cars/Racer", &error);
    ASSERT_NE(racer, nullptr) << error;
    EXPECT_TRUE(racer->isTemplate());
    EXPECT_EQ(Resources::Template("Cars/Racer"), racer);
    EXPECT_EQ(GameObject::Find("Racer"), nullptr);
    EXPECT_EQ(FindObjectOfType<TestRacer>(true), nullptr);
    Simulate(0.1f);
    EXPECT_TRUE(Events().empty()) << "a template never receives lifecycle calls";

    auto* r = racer->GetComponent<TestRacer>();
    ASSERT_NE(r, nullptr);
    GameObject* body = racer->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(r->body.get(), body);
    EXPECT_EQ(r->part.get(), body->GetComponent<TestRacerPart>());
    // Loading the racer has brought in the wheel template its field names, and asking for that
    // path again gives the same object.
    EXPECT_EQ(r->spare.get(), resources().LoadTemplate("Cars/Wheel"));
    EXPECT_EQ(r->spare.path, "Cars/Wheel");
    ASSERT_TRUE(r->names);
    EXPECT_EQ(r->names->text, "Ada\nBea\nCy\n");
}

TEST_F(ResourcesTest, InstantiatingATemplateRemapsItsReferencesToTheCopy) {
    GameObject* racer = resources().LoadTemplate("Cars/Racer");
    ASSERT_NE(racer, nullptr);
    GameObject* a = Instantiate(racer, Vector3(5, 0, 0), Quaternion::identity);
    GameObject* b = Instantiate(racer);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->name, "Racer(Clone)");
    EXPECT_FALSE(a->isTemplate());
    // Awake runs inside Instantiate, parent before child, and the first copy is finished before
    // the second begins. No frame is needed for these four events.
    EXPECT_THAT(Events(), ElementsAre("Racer(Clone).Awake", "Body.Awake", "Racer(Clone).Awake", "Body.Awake"));

    for (GameObject* copy : {a, b}) {
        auto* r = copy->GetComponent<TestRacer>();
        GameObject* body = copy->transform()->GetChild(0)->gameObject();
        EXPECT_EQ(r->body.get(), body);
        EXPECT_EQ(r->part.get(), body->GetComponent<TestRacerPart>());
        EXPECT_EQ(r->part->grip, 4);
        // Assets are shared, not copied.
        EXPECT_EQ(r->spare.get(), resources().LoadTemplate("Cars/Wheel"));
        EXPECT_EQ(r->names.get(), resources().LoadText("Names/Racers"));
    }
    // The child's local (0, 1, 0) is added to the copy's position (5, 0, 0), giving (5, 1, 0).
    EXPECT_TRUE(ApproxEqual(a->transform()->GetChild(0)->position(), Vector3(5, 1, 0)));
    // Making copies must not redirect the template's own references, or later copies would start
    // from the wrong objects.
    EXPECT_EQ(racer->GetComponent<TestRacer>()->body.get(), racer->transform()->GetChild(0)->gameObject());

    Events().clear();
    Frame();
    // Only two events for two copies, since TestRacerPart has no Start to record.
    EXPECT_THAT(Events(), ElementsAre("Racer(Clone).Start", "Racer(Clone).Start"));
    // Copies go; the template stays.
    Destroy(a);
    // The frame after Destroy gives the removal time to happen before the template is checked and
    // copied once more.
    Frame();
    EXPECT_EQ(Resources::Template("Cars/Racer"), racer);
    EXPECT_NE(Instantiate(racer), nullptr);
}

TEST_F(ResourcesTest, SceneObjectsMayBeInstancesOfTemplates) {
    // The instance gets an id of its own, "p1", which Judge refers to like that of a plain object.
    // The template's inner id "body" is resolved within the instance and needs no mention in the
    // scene.
    Json doc = Json::parse(R"({"objects": [
        {"template": "Cars/Racer", "id": "p1", "name": "P1", "position": [1, 0, 0]},
        {"name": "Judge", "components": [{"type": "TestRacer", "fields": {"body": {"ref": "p1"}}}]}]})");
    std::string error;
    ASSERT_TRUE(engine().sceneManager().LoadSceneFromJson(doc, "Grid", &error)) << error;
    GameObject* p1 = GameObject::Find("P1");
    ASSERT_NE(p1, nullptr);
    GameObject* body = GameObject::Find("P1/Body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(p1->GetComponent<TestRacer>()->body.get(), body);
    EXPECT_EQ(GameObject::Find("Judge")->GetComponent<TestRacer>()->body.get(), p1);
    // The scene's position replaces the root's, and the child follows: (1, 0, 0) plus (0, 1, 0) is
    // (1, 1, 0).
    EXPECT_TRUE(ApproxEqual(body->transform()->position(), Vector3(1, 1, 0)));
}

TEST_F(ResourcesTest, AnInstanceOverridesFieldsInsideItsTemplate) {
    // An override without "object" applies to the instance's root; with "object" it names a child,
    // here Body. Its references use the scene's ids, so body can point at Judge, outside the
    // template.
    Json doc = Json::parse(R"({"objects": [
        {"id": "judge", "name": "Judge"},
        {"template": "Cars/Racer", "name": "P1", "overrides": [
            {"type": "TestRacer", "fields": {"body": {"ref": "judge"}}},
            {"object": "Body", "type": "TestRacerPart", "fields": {"grip": 9}}]},
        {"template": "Cars/Racer", "name": "P2"}]})");
    std::string error;
    ASSERT_TRUE(engine().sceneManager().LoadSceneFromJson(doc, "Grid", &error)) << error;
    GameObject* p1 = GameObject::Find("P1");
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->GetComponent<TestRacer>()->body.get(), GameObject::Find("Judge"));
    EXPECT_EQ(GameObject::Find("P1/Body")->GetComponent<TestRacerPart>()->grip, 9);
    // Fields not overridden, and other instances, keep the template's values.
    EXPECT_EQ(p1->GetComponent<TestRacer>()->part.get(), GameObject::Find("P1/Body")->GetComponent<TestRacerPart>());
    // P2 is made after P1 was changed, and grip is still 4 there and in the template itself, so
    // the 9 was written to P1 alone.
    EXPECT_EQ(GameObject::Find("P2/Body")->GetComponent<TestRacerPart>()->grip, 4);
    EXPECT_EQ(resources().LoadTemplate("Cars/Racer")->transform()->GetChild(0)->gameObject()
                  ->GetComponent<TestRacerPart>()->grip, 4);
}

TEST_F(ResourcesTest, ABadOverrideNamesWhatIsWrong) {
    // In order: a child that doesn't exist, a child without the named component, an unknown field,
    // an entry without "fields", and an object where the list should be. The expected text is a
    // JSON path or part of the explanation.
    struct Case {
        const char* overrides;
        const char* message;
    } cases[] = {
        {R"([{"object": "Wing", "type": "TestRacer", "fields": {}}])", "/objects/0/overrides/0/object"},
        {R"([{"object": "Body", "type": "TestRacer", "fields": {}}])", "has no TestRacer"},
        {R"([{"type": "TestRacer", "fields": {"speed": 1}}])", "/objects/0/overrides/0/fields"},
        {R"([{"type": "TestRacer"}])", "/objects/0/overrides/0"},
        {R"({"type": "TestRacer"})", "expected a list"},
    };
    for (const Case& c : cases) {
        // The overrides text is put in as the last member of the single object, and the suffix
        // closes the object, the list and the document.
        Json doc = Json::parse(std::string(R"({"objects": [{"template": "Cars/Racer", "overrides": )") +
                               c.overrides + "}]}");
        std::string error;
        EXPECT_FALSE(engine().sceneManager().LoadSceneFromJson(doc, "Grid", &error)) << c.overrides;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::string error;
    // An empty list is refused too: the key itself is wrong on an object that has no "template".
    Json plain = Json::parse(R"({"objects": [{"name": "A", "overrides": []}]})");
    EXPECT_FALSE(engine().sceneManager().LoadSceneFromJson(plain, "Grid", &error));
    EXPECT_NE(error.find("only an instance of a template"), std::string::npos) << error;
}

TEST_F(ResourcesTest, TheTemplateRefusesToBeDestroyed) {
    GameObject* racer = resources().LoadTemplate("Cars/Racer");
    LogCapture log;
    // Destroy on a template logs an error and does nothing else. The frame that follows would
    // carry out a delayed removal, so the check after it shows that none was queued.
    Destroy(racer);
    Frame();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "template"));
    EXPECT_EQ(Resources::Template("Cars/Racer"), racer);
}

struct RefusedPathCase {
    const char* name;
    std::string path;  // without the extension; "@" stands for the absolute path of the assets folder
    // Tells the kinds of refusal apart: "refused" for the way the path is written, "outside" for a
    // link whose target lies elsewhere, "empty" for no path at all.
    const char* reason;
};

class RefusedPathTest : public ResourcesTest, public ::testing::WithParamInterface<RefusedPathCase> {};

// The links are made for every case, though only Escape and Up/outside use them. Names\Racers and
// ./Names/Racers would lead to a real asset, and are still refused because of their form.
TEST_P(RefusedPathTest, PathsThatLeaveTheFolderAreRefused) {
    std::error_code ec;
    for (const char* ext : {".txt", ".json"}) {
        std::filesystem::create_symlink(assets() / ("outside" + std::string(ext)),
                                        assets() / "resources" / ("Escape" + std::string(ext)), ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    std::filesystem::create_directory_symlink(assets(), assets() / "resources" / "Up", ec);
    ASSERT_FALSE(ec) << ec.message();

    std::string path = GetParam().path;
    // The assets folder is known only at run time, so the absolute path is completed here:
    // "@/outside" becomes that folder followed by /outside.
    if (auto at = path.find('@'); at != std::string::npos) path.replace(at, 1, assets().string());
    std::string error;
    EXPECT_EQ(resources().LoadText(path, &error), nullptr);
    EXPECT_THAT(error, HasSubstr(GetParam().reason));
    EXPECT_THAT(error, HasSubstr(path));
    // Cleared so that the next check can't pass on the message left by LoadText.
    error.clear();
    EXPECT_EQ(resources().LoadTemplate(path, &error), nullptr);
    EXPECT_THAT(error, HasSubstr(GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RefusedPathTest,
    ::testing::Values(RefusedPathCase{"ParentFolder", "../outside", "refused"},
                      RefusedPathCase{"ParentInTheMiddle", "Names/../../outside", "refused"},
                      RefusedPathCase{"Absolute", "@/outside", "refused"},
                      RefusedPathCase{"Backslashes", "..\\outside", "refused"},
                      RefusedPathCase{"BackslashesInside", "Names\\Racers", "refused"},
                      RefusedPathCase{"Dot", "./Names/Racers", "refused"},
                      RefusedPathCase{"EmptySegment", "Names//Racers", "refused"},
                      RefusedPathCase{"LinkToAFileOutside", "Escape", "outside"},
                      RefusedPathCase{"LinkToAFolderOutside", "Up/outside", "outside"},
                      RefusedPathCase{"Empty", "", "empty"}),
    [](const auto& info) { return std::string(info.param.name); });

// A link as such isn't refused; what counts is where it leads. Alias.txt points at a file within
// resources and loads its text.
TEST_F(ResourcesTest, LinksThatStayInsideAreFine) {
    std::error_code ec;
    std::filesystem::create_symlink(assets() / "resources" / "Names" / "Racers.txt",
                                    assets() / "resources" / "Alias.txt", ec);
    ASSERT_FALSE(ec) << ec.message();
    TextAsset* alias = resources().LoadText("Alias");
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->text, "Ada\nBea\nCy\n");
}

TEST_F(ResourcesTest, MissingResourcesAreAClearError) {
    std::string error;
    EXPECT_EQ(resources().LoadText("Names/Nobody", &error), nullptr);
    EXPECT_THAT(error, HasSubstr("\"Names/Nobody\""));
    EXPECT_THAT(error, HasSubstr("no such resource"));
    LogCapture log;
    // The static form takes no error string, so the reason goes to the log instead, with the path
    // in quotes.
    EXPECT_EQ(Resources::Template("Cars/Bus"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"Cars/Bus\""));
}

TEST_F(ResourcesTest, ABadTemplateNamesItsFileAndLeavesNothing) {
    // The file has two mistakes, a missing template in the root's component and a string for an
    // integer in the child's. The checks expect the first of them, with its path starting at
    // /object, since a template file has one object and no list.
    WriteAsset("resources/Cars/Broken.json", R"({"object": {"name": "Broken",
        "components": [{"type": "TestRacer", "fields": {"spare": "Cars/Missing"}}],
        "children": [{"name": "Part", "components": [{"type": "TestRacerPart", "fields": {"grip": "high"}}]}]}})");
    const size_t before = engine().objectCount();
    std::string error;
    EXPECT_EQ(resources().LoadTemplate("Cars/Broken", &error), nullptr);
    EXPECT_THAT(error, HasSubstr((assets() / "resources" / "Cars" / "Broken.json").string()));
    EXPECT_THAT(error, HasSubstr("/object/components/0/fields/spare"));
    EXPECT_THAT(error, HasSubstr("\"Cars/Missing\""));
    // The count is back to what it was, so the objects built before the mistake was found are
    // gone.
    EXPECT_EQ(engine().objectCount(), before);
    // Fixed on disk, it loads: the failure was not cached.
    WriteAsset("resources/Cars/Broken.json", R"({"object": {"name": "Broken"}})");
    EXPECT_NE(resources().LoadTemplate("Cars/Broken", &error), nullptr) << error;
}

}  // namespace
}  // namespace nl::scenetest
