// Serialized fields: loading a scene file with every kind of field, the errors a bad file gives, copying
// a hierarchy with Instantiate (references inside the copy are remapped) and the debug dump.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/scene_test_support.h"

namespace nl::scenetest {
namespace {
// Exercises component fields described through Reflect by three routes: reading a scene from JSON,
// copying with Instantiate and writing a dump. The components hold plain values, a record, lists
// and references. Their lifecycle methods append names to the event list the fixture shares, so
// tests can check call order as well as values. LoadEveryField loads the main scene and stores the
// car and its component for the tests that call it. The parameterised cases put one mistake behind
// a good object, expect a single error, and compare the world with what stood there before the
// load.
enum class TestSurface { Asphalt, Gravel, Snow = 5 };
}  // namespace
}  // namespace nl::scenetest

namespace nl {
// Stands in namespace nl, outside scenetest, which is why the enum's own namespace is closed above
// and opened again below. The names listed here are the ones a file may use: "Gravel" loads as the
// enumerator, while "Lava" gives an error that lists these three in this order.
NL_ENUM(scenetest::TestSurface, Asphalt, Gravel, Snow)
}

namespace nl::scenetest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A small component used as the target of typed references. Its recorded name has ".Peer." in it,
// so its Awake can be told from that of a TestEveryField on an object of the same name.
class TestPeer : public Behaviour {
    NL_COMPONENT(TestPeer, Behaviour)
public:
    int value = 0;
    static void Reflect(TypeBuilder<TestPeer>& t) { t.Field("value", &TestPeer::value); }
    void Awake() override { Record(gameObject()->name + ".Peer.Awake"); }
};
// Scene files name the type by this identifier, as in "type": "TestPeer". A name that matches no
// registered type fails the load with "unknown component type".
NL_REGISTER_COMPONENT(TestPeer, 0)

struct TestLapRecord {
    std::string label;
    std::vector<float> splits;
    Ref<GameObject> marker;
    // Describes a nested record rather than a component, hence RecordBuilder. In a file the record
    // is an object inside its owner's fields, so a mistake in it gets a longer path, such as
    // fields/lap/splits/1.
    static void Reflect(RecordBuilder<TestLapRecord>& r) {
        r.Field("label", &TestLapRecord::label).Field("splits", &TestLapRecord::splits).Field("marker", &TestLapRecord::marker);
    }
};

// Has one member for each kind of value under test. The defaults differ from what the fixture file
// sets (false against true, 0 against -7, Asphalt against Gravel), so a field that was skipped in
// loading or copying shows up as a failed check.
class TestEveryField : public Behaviour {
    NL_COMPONENT(TestEveryField, Behaviour)
public:
    bool flag = false;
    int count = 0;
    float speed = 0;  ///< m/s
    std::string title;
    Vector3 offset;
    Quaternion turn;
    Color tint;
    TestSurface surface = TestSurface::Asphalt;
    TestLapRecord lap;
    // Three kinds of reference: to an object, to its transform and to a component on it. A file
    // gives an object's id for the component reference too, and the load fails if that object has
    // no such component.
    Ref<GameObject> target;
    Ref<Transform> pivot;
    Ref<TestPeer> peer;
    // References inside a list are resolved and remapped one by one, and a null entry keeps its
    // slot.
    std::vector<Ref<GameObject>> waypoints;

    // The strings are the keys in the scene file and the dump. A key that isn't declared here or
    // in a base is an error on load, so renaming one means changing the fixture file and the
    // expectations below.
    static void Reflect(TypeBuilder<TestEveryField>& t) {
        t.Field("flag", &TestEveryField::flag)
            .Field("count", &TestEveryField::count)
            .Field("speed", &TestEveryField::speed)
            .Field("title", &TestEveryField::title)
            .Field("offset", &TestEveryField::offset)
            .Field("turn", &TestEveryField::turn)
            .Field("tint", &TestEveryField::tint)
            .Field("surface", &TestEveryField::surface)
            .Field("lap", &TestEveryField::lap)
            .Field("target", &TestEveryField::target)
            .Field("pivot", &TestEveryField::pivot)
            .Field("peer", &TestEveryField::peer)
            .Field("waypoints", &TestEveryField::waypoints);
    }
    void Awake() override { Record(gameObject()->name + ".Awake"); }
    void Start() override { Record(gameObject()->name + ".Start"); }
};
NL_REGISTER_COMPONENT(TestEveryField, 0)

// A derived type sees its base's fields as well.
class TestDerivedPeer : public TestPeer {
    NL_COMPONENT(TestDerivedPeer, TestPeer)
public:
    float extra = 0;
    // Lists only the new field. "value" comes from TestPeer through the base named in
    // NL_COMPONENT, and needs no second entry here.
    static void Reflect(TypeBuilder<TestDerivedPeer>& t) { t.Field("extra", &TestDerivedPeer::extra); }
};
NL_REGISTER_COMPONENT(TestDerivedPeer, 0)

class ReflectionTest : public SceneTest {
protected:
    // Loads the fixture scene with every kind of field as the active scene.
    void LoadEveryField() {
        // The fixture file is copied into the assets folder first, because LoadScene takes a bare
        // name and looks for it under scenes with a .json extension.
        WriteAsset("scenes/EveryField.json", ReadText(FixturePath("every_field.json")));
        ASSERT_TRUE(engine().sceneManager().LoadScene("EveryField"));
        car = GameObject::Find("Car");
        ASSERT_NE(car, nullptr);
        fields = car->GetComponent<TestEveryField>();
        ASSERT_NE(fields, nullptr);
    }
    // Plain pointers into the loaded scene, null until LoadEveryField has run. They are meant for
    // use while that scene is active.
    GameObject* car = nullptr;
    TestEveryField* fields = nullptr;
};

TEST_F(ReflectionTest, SceneFileBuildsObjectsChildrenAndEveryKindOfField) {
    LoadEveryField();
    EXPECT_EQ(engine().activeScene().name, "EveryField");
    ASSERT_EQ(engine().activeScene().rootObjects().size(), 2u);
    GameObject* finish = engine().activeScene().rootObjects()[1];
    EXPECT_EQ(finish->name, "Finish");
    EXPECT_EQ(finish->tag, "Finish");

    EXPECT_EQ(car->tag, "Player");
    EXPECT_EQ(car->layer(), 10);
    EXPECT_TRUE(ApproxEqual(car->transform()->localPosition(), Vector3(1, 2, 3)));
    // Rotations are compared by the angle between them, with a tolerance of 0.01, since going
    // through Euler angles and back doesn't give identical floats.
    EXPECT_LT(Quaternion::Angle(car->transform()->localRotation(), Quaternion::Euler(0, 90, 0)), 0.01f);
    EXPECT_TRUE(ApproxEqual(car->transform()->localScale(), Vector3(2, 2, 2)));
    ASSERT_EQ(car->transform()->childCount(), 2);
    GameObject* wheel = car->transform()->GetChild(0)->gameObject();
    GameObject* flagObject = car->transform()->GetChild(1)->gameObject();
    EXPECT_EQ(wheel->name, "Wheel");
    EXPECT_EQ(flagObject->name, "Flag");
    EXPECT_FALSE(flagObject->activeSelf());
    EXPECT_EQ(flagObject->layer(), 9);
    // A world position, so it includes the parent. Car stands at (1, 2, 3) and Wheel ends up 2
    // units along x from it. With the parent's scale of 2, that is a local offset of length 1,
    // turned by Car's 90 degrees.
    EXPECT_TRUE(ApproxEqual(wheel->transform()->position(), Vector3(3, 2, 3)));

    EXPECT_TRUE(fields->flag);
    EXPECT_EQ(fields->count, -7);
    EXPECT_FLOAT_EQ(fields->speed, 2.5f);
    EXPECT_EQ(fields->title, "Red Car");
    EXPECT_TRUE(ApproxEqual(fields->offset, Vector3(1, 0.5f, -2)));
    EXPECT_LT(Quaternion::Angle(fields->turn, Quaternion::AngleAxis(90, Vector3::forward)), 0.01f);
    // The expected channels are byte values over 255: 128 gives about 0.502 and 64 about 0.251.
    // The fourth channel isn't 1, so a loader that dropped it would fail here.
    EXPECT_TRUE(ApproxEqual(fields->tint, Color(1, 128 / 255.0f, 0, 64 / 255.0f)));
    EXPECT_EQ(fields->surface, TestSurface::Gravel);
    EXPECT_EQ(fields->lap.label, "best");
    EXPECT_THAT(fields->lap.splits, ElementsAre(30.5f, 31.25f));
    // The file's ids have become live objects by now. Marker, target, pivot and peer point at
    // children of the very object that holds the fields.
    EXPECT_EQ(fields->lap.marker.get(), flagObject);
    EXPECT_EQ(fields->target.get(), wheel);
    EXPECT_EQ(fields->pivot.get(), wheel->transform());
    EXPECT_EQ(fields->peer.get(), wheel->GetComponent<TestPeer>());
    ASSERT_EQ(fields->waypoints.size(), 4u);
    EXPECT_EQ(fields->waypoints[0].get(), car);
    EXPECT_EQ(fields->waypoints[1].get(), wheel);
    // The third waypoint is null, yet the list still has four entries, so the reference to Finish
    // stays at index 3.
    EXPECT_FALSE(fields->waypoints[2]);
    EXPECT_EQ(fields->waypoints[3].get(), finish);

    auto* peer = wheel->GetComponent<TestPeer>();
    EXPECT_EQ(peer->value, 3);
    EXPECT_FALSE(peer->enabled());
    // Fields are in place before Awake; the disabled peer is awoken too.
    EXPECT_THAT(Events(), ElementsAre("Car.Awake", "Wheel.Peer.Awake"));
    // Start waits for the first frame, while Awake has already run during the load. The peer adds
    // no further event because TestPeer doesn't override Start.
    Frame();
    EXPECT_THAT(Events(), ElementsAre("Car.Awake", "Wheel.Peer.Awake", "Car.Start"));
}

TEST_F(ReflectionTest, InstantiateCopiesEveryFieldAndRemapsReferencesIntoTheCopy) {
    LoadEveryField();
    GameObject* finish = GameObject::Find("Finish");
    // Lets the original's pending Start run before the events are cleared. Otherwise "Car.Start"
    // would turn up among the copy's events at the end.
    Frame();
    Events().clear();

    GameObject* copy = Instantiate(car);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, car);
    EXPECT_EQ(copy->name, "Car(Clone)");
    EXPECT_EQ(copy->tag, "Player");
    EXPECT_EQ(copy->layer(), 10);
    ASSERT_EQ(copy->transform()->childCount(), 2);
    // The copy's own children are fetched here so that the reference checks below compare with
    // them. They have the same names as the originals, so a check by name couldn't tell a remapped
    // reference from one left pointing at the original.
    GameObject* wheel = copy->transform()->GetChild(0)->gameObject();
    GameObject* flagObject = copy->transform()->GetChild(1)->gameObject();
    EXPECT_EQ(wheel->name, "Wheel");
    EXPECT_FALSE(flagObject->activeSelf());
    EXPECT_TRUE(ApproxEqual(copy->transform()->localScale(), Vector3(2, 2, 2)));

    auto* f = copy->GetComponent<TestEveryField>();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f, fields);
    EXPECT_TRUE(f->flag);
    EXPECT_EQ(f->count, -7);
    EXPECT_FLOAT_EQ(f->speed, 2.5f);
    EXPECT_EQ(f->title, "Red Car");
    EXPECT_TRUE(ApproxEqual(f->offset, fields->offset));
    EXPECT_LT(Quaternion::Angle(f->turn, fields->turn), 0.01f);
    EXPECT_TRUE(ApproxEqual(f->tint, fields->tint));
    EXPECT_EQ(f->surface, TestSurface::Gravel);
    EXPECT_EQ(f->lap.label, "best");
    EXPECT_THAT(f->lap.splits, ElementsAre(30.5f, 31.25f));
    // Inside the copied hierarchy: the copy's own objects.
    EXPECT_EQ(f->lap.marker.get(), flagObject);
    EXPECT_EQ(f->target.get(), wheel);
    EXPECT_EQ(f->pivot.get(), wheel->transform());
    EXPECT_EQ(f->peer.get(), wheel->GetComponent<TestPeer>());
    ASSERT_EQ(f->waypoints.size(), 4u);
    // The list holds a reference to the copied root itself, which must become the copy and not
    // stay on the original car.
    EXPECT_EQ(f->waypoints[0].get(), copy);
    EXPECT_EQ(f->waypoints[1].get(), wheel);
    EXPECT_FALSE(f->waypoints[2]);
    // Outside it: kept.
    EXPECT_EQ(f->waypoints[3].get(), finish);

    auto* peer = wheel->GetComponent<TestPeer>();
    EXPECT_EQ(peer->value, 3);
    EXPECT_FALSE(peer->enabled());
    // The original is untouched.
    EXPECT_EQ(fields->target.get(), car->transform()->GetChild(0)->gameObject());

    EXPECT_THAT(Events(), ElementsAre("Car(Clone).Awake", "Wheel.Peer.Awake"));
    Frame();
    EXPECT_THAT(Events(), ElementsAre("Car(Clone).Awake", "Wheel.Peer.Awake", "Car(Clone).Start"));
}

// Instantiate is given a component here, and returns the matching component on the copy, though
// the whole object with its children is copied.
TEST_F(ReflectionTest, InstantiateAtAPlaceUnderAParent) {
    LoadEveryField();
    GameObject* holder = GameObject::Create("Holder");
    holder->transform()->SetLocalPosition({10, 0, 0});
    auto* copyFields = Instantiate(fields, Vector3(0, 0, 5), Quaternion::identity, holder->transform());
    ASSERT_NE(copyFields, nullptr);
    ASSERT_NE(copyFields, fields);
    GameObject* copy = copyFields->gameObject();
    EXPECT_EQ(copy->transform()->parent(), holder->transform());
    // The given position is in world space, not relative to the parent. Holder stands at x = 10
    // and the copy still ends at (0, 0, 5); read as a local position it would have ended at (10,
    // 0, 5).
    EXPECT_TRUE(ApproxEqual(copy->transform()->position(), Vector3(0, 0, 5)));
    EXPECT_EQ(copyFields->target.get(), copy->transform()->GetChild(0)->gameObject());
    EXPECT_EQ(GameObject::Find("Holder/Car(Clone)/Wheel"), copy->transform()->GetChild(0)->gameObject());
}

TEST_F(ReflectionTest, InstantiateOfAnInactiveObjectWakesNothing) {
    GameObject* original = GameObject::Create("Dormant");
    original->SetActive(false);
    // Adding a component to an inactive object doesn't call Awake, so the event list is still
    // empty when the copy is made.
    original->AddComponent<TestEveryField>()->count = 4;
    GameObject* copy = Instantiate(original);
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(copy->GetComponent<TestEveryField>()->count, 4);
    // Activation brings the Awake that was held back, for the copy alone. The original stays
    // inactive and records nothing.
    copy->SetActive(true);
    EXPECT_THAT(Events(), ElementsAre("Dormant(Clone).Awake"));
}

TEST_F(ReflectionTest, DerivedTypesReadTheirBasesFields) {
    Json doc = Json::parse(R"({"objects": [{"name": "D", "components": [
        {"type": "TestDerivedPeer", "fields": {"value": 2, "extra": 1.5}}]}]})");
    ASSERT_TRUE(engine().sceneManager().LoadSceneFromJson(doc, "Derived"));
    auto* d = GameObject::Find("D")->GetComponent<TestDerivedPeer>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->value, 2);
    EXPECT_FLOAT_EQ(d->extra, 1.5f);
    // Asking for the base type finds the derived component, the same object as d.
    EXPECT_EQ(GameObject::Find("D")->GetComponent<TestPeer>(), d);
}

TEST_F(ReflectionTest, DumpShowsTheFields) {
    LoadEveryField();
    std::string dump = DumpObject(car);
    // Looks for pieces rather than the whole text, so the dump's layout may change. The last piece
    // shows how a reference that leaves the dumped hierarchy is written: Finish isn't below Car,
    // so it appears by name as external.
    for (const char* piece : {"\"TestEveryField\"", "\"title\": \"Red Car\"", "\"count\": -7", "\"surface\": \"Gravel\"",
                              "\"label\": \"best\"", "\"splits\"", "\"waypoints\"", "\"TestPeer\"", "\"value\": 3",
                              "\"Wheel\"", "\"external\": \"Finish\""})
        EXPECT_THAT(dump, HasSubstr(piece));
    // References inside the dumped hierarchy name the object's id in the dump.
    Json j = WriteObjectJson(car);
    // Index 0 relies on TestEveryField being Car's first component in the dump, just as index 0
    // below relies on Wheel being the first child.
    const Json& compFields = j["components"][0]["fields"];
    EXPECT_EQ(compFields["target"]["ref"], j["children"][0]["id"]);
}

// ---- a bad file is an error that names the file and the JSON path, and leaves nothing behind ----

struct BadSceneCase {
    // Becomes the end of the test's name, so it must be unique in the list and contain only
    // letters, digits and underscores.
    const char* name;
    // The text is pasted after an opened "objects" list, so each entry must also close that list
    // and the outer object, hence the trailing "]}".
    const char* json;      // the objects after a good one, which the failure must clean up too
    // The good object has index 0, so the paths start with /objects/1. For the list [good, ghost]
    // the first reference resolves and the path ends in waypoints/1.
    const char* jsonPath;  // where the mistake is
    const char* message;   // part of the explanation
};

// Takes the fixture from ReflectionTest and adds only the parameter, so GetParam works beside
// engine and Events.
class BadSceneTest : public ReflectionTest, public ::testing::WithParamInterface<BadSceneCase> {};

TEST_P(BadSceneTest, LoadFailsNamingFileAndPathAndTheCurrentSceneStays) {
    const BadSceneCase& c = GetParam();
    GameObject* resident = GameObject::Create("Resident");
    resident->AddComponent<TestPeer>();
    Frame();
    // Counted after Resident is in place and a frame has run, so the comparison after the load
    // sees only what the bad file left.
    const size_t objectsBefore = engine().objectCount();
    Events().clear();
    // The good object has a component and a child, so there is a partly built hierarchy to remove.
    // Its id "good" also serves the cases that refer to it or use it twice.
    WriteAsset("scenes/Bad.json", std::string(R"({"objects": [{"id": "good", "name": "Partial", "components": [)"
                                              R"({"type": "TestPeer", "fields": {"value": 1}}], "children": [{"name": "PartialChild"}]}, )") +
                                      c.json);

    LogCapture log;
    EXPECT_FALSE(engine().sceneManager().LoadScene("Bad"));
    // Exactly one error is expected, and the assertion stops the test before entries()[0] is read
    // from an empty log.
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    const std::string message = log.entries()[0].text;
    EXPECT_THAT(message, HasSubstr((assets() / "scenes" / "Bad.json").string()));
    // The colon pins the end of the path. Without it, /objects/1/id would also match a message
    // about something deeper.
    EXPECT_THAT(message, HasSubstr(std::string(c.jsonPath) + ":"));
    EXPECT_THAT(message, HasSubstr(c.message));

    EXPECT_EQ(engine().activeScene().name, "Untitled");
    EXPECT_EQ(GameObject::Find("Resident"), resident);
    EXPECT_EQ(engine().objectCount(), objectsBefore);
    // The argument true takes in inactive objects, so a TestPeer left over in a dormant state
    // would be found as well.
    EXPECT_THAT(FindObjectsOfType<TestPeer>(true), ElementsAre(resident->GetComponent<TestPeer>()));
    EXPECT_TRUE(Events().empty()) << "nothing of the bad file may wake";
    // Nothing is checked afterwards; the step shows that the kept scene still runs after a failed
    // load.
    Simulate(0.1f);
}

// Each file starts with a good object so the failure has something to clean up.

INSTANTIATE_TEST_SUITE_P(
    Mistakes, BadSceneTest,
    ::testing::Values(
        BadSceneCase{"UnknownComponentType", R"({"components": [{"type": "TestNoSuchThing"}]}]})",
                     "/objects/1/components/0/type", "unknown component type \"TestNoSuchThing\""},
        BadSceneCase{"UnknownField",
                     R"({"components": [{"type": "TestPeer", "fields": {"valeu": 1}}]}]})",
                     "/objects/1/components/0/fields/valeu", "no field \"valeu\""},
        BadSceneCase{"StringForAnInt",
                     R"({"components": [{"type": "TestPeer", "fields": {"value": "3"}}]}]})",
                     "/objects/1/components/0/fields/value", "expected an integer"},
        BadSceneCase{"FloatForAnInt",
                     R"({"components": [{"type": "TestPeer", "fields": {"value": 1.5}}]}]})",
                     "/objects/1/components/0/fields/value", "expected an integer"},
        BadSceneCase{"ShortVector",
                     R"({"components": [{"type": "TestEveryField", "fields": {"offset": [1, 2]}}]}]})",
                     "/objects/1/components/0/fields/offset", "[x, y, z]"},
        BadSceneCase{"WrongTypeInANestedList",
                     R"({"components": [{"type": "TestEveryField", "fields": {"lap": {"splits": [1, "two"]}}}]}]})",
                     "/objects/1/components/0/fields/lap/splits/1", "expected a number"},
        BadSceneCase{"DanglingReference",
                     R"({"components": [{"type": "TestEveryField", "fields": {"target": {"ref": "ghost"}}}]}]})",
                     "/objects/1/components/0/fields/target", "\"ghost\""},
        BadSceneCase{"DanglingReferenceInAList",
                     R"({"components": [{"type": "TestEveryField", "fields": {"waypoints": [{"ref": "good"}, {"ref": "ghost"}]}}]}]})",
                     "/objects/1/components/0/fields/waypoints/1", "\"ghost\""},
        BadSceneCase{"ReferenceToAnObjectWithoutTheComponent",
                     R"({"id": "bare", "components": [{"type": "TestEveryField", "fields": {"peer": {"ref": "bare"}}}]}]})",
                     "/objects/1/components/0/fields/peer", "has no TestPeer"},
        BadSceneCase{"UnknownEnumName",
                     R"({"components": [{"type": "TestEveryField", "fields": {"surface": "Lava"}}]}]})",
                     "/objects/1/components/0/fields/surface", "\"Lava\" is not one of Asphalt, Gravel, Snow"},
        BadSceneCase{"UnknownObjectKey", R"({"nmae": "Typo"}]})", "/objects/1/nmae",
                     "unknown key"},
        BadSceneCase{"DuplicateId", R"({"id": "good"}]})", "/objects/1/id", "used twice"},
        BadSceneCase{"UnknownLayer", R"({"layer": "Lava"}]})", "/objects/1/layer", "layer"},
        BadSceneCase{"ChildWithAnUnknownType",
                     R"({"children": [{"components": [{"type": "TestNope"}]}]}]})",
                     "/objects/1/children/0/components/0/type", "unknown component type"}),
    [](const auto& info) { return std::string(info.param.name); });


// The text can't be parsed at all here, so the error is expected to name the file and say "not
// valid JSON", with no path into the document.
TEST_F(ReflectionTest, MalformedJsonNamesTheFileAndTheCurrentSceneStays) {
    GameObject* resident = GameObject::Create("Resident");
    WriteAsset("scenes/Malformed.json", ReadText(FixturePath("malformed.json")));
    LogCapture log;
    EXPECT_FALSE(engine().sceneManager().LoadScene("Malformed"));
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_THAT(log.entries()[0].text, HasSubstr((assets() / "scenes" / "Malformed.json").string()));
    EXPECT_THAT(log.entries()[0].text, HasSubstr("not valid JSON"));
    EXPECT_EQ(GameObject::Find("Resident"), resident);
    EXPECT_EQ(GameObject::Find("Broken"), nullptr);

    // A number too large for a float is refused the same way, not thrown past the loader.
    WriteAsset("scenes/Huge.json", R"({"objects": [{"name": "Far", "position": [1e400, 0, 0]}]})");
    // A second capture for the second load, so the error from the first can't satisfy the check.
    // 1e400 is beyond even a double, whose largest value is about 1.8e308.
    LogCapture huge;
    EXPECT_FALSE(engine().sceneManager().LoadScene("Huge"));
    EXPECT_TRUE(huge.Contains(LogLevel::Error, "Huge.json"));
    EXPECT_EQ(GameObject::Find("Far"), nullptr);
}

}  // namespace
}  // namespace nl::scenetest
