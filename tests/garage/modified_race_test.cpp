// The garage choices on the race car: parts found by name and switched to the stored variants, the plate
// text, the suspension stance per car, other vehicles left alone, and the stance table itself.
#include "garage/modified_race.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "garage/suspension_stance.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_test_support.h"
#include "platform/scene/transform.h"
#include "platform/storage/key_value_store.h"

namespace nl {
namespace {

// Builds cars in code, lets ModifiedRace set them up from the values in Store, and reads back
// which parts are shown, what the plates say and how the body sits. BuildCar makes one template
// car, and Race puts an opponent and the player's car in the scene, names the racer and simulates
// the set-up. Stored choices must be written before Race, since the set-up reads them, and after
// ResetEngine where a test loops over cases. The last test needs no scene and asks the stance
// table directly.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance,
                const std::string& what = {}) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Takes the stem by value and appends to that copy: Numbered("egzoz", 4) gives "egzoz4".
std::string Numbered(std::string stem, int n) {
    return stem += std::to_string(n);
}

// The names of the shown objects of a list, in list order.
std::vector<std::string> Shown(const std::vector<Ref<GameObject>>& list) {
    // Empty references are skipped, and activeSelf looks at the object's own switch only, so a
    // hidden parent would not remove a part from the result.
    std::vector<std::string> out;
    for (const Ref<GameObject>& part : list)
        if (part && part->activeSelf()) out.push_back(part->name);
    return out;
}

// Differs from every position in the stance cases below, so a body still at this place has had no
// stance applied.
const Vector3 kBuiltBodyPosition(0.5f, -0.6f, 0.2f);

class ModifiedRaceTest : public scenetest::SceneTest {
  protected:
    // Names serve as lookup keys and path steps here, so the parent and the exact name both matter
    // to the tests.
    GameObject* Child(GameObject* parent, const std::string& name, bool active = true) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        go->SetActive(active);
        return go;
    }

    // A car the way the templates are built: stock wheels and the first variant of each wheel shown, the
    // other wheel variants hidden, one object per variant of each other kind, a tagged body and two plates.
    GameObject* BuildCar(const std::string& name, bool player) {
        GameObject* car = GameObject::Create(name);
        // The tag marks the car whose parts are to be used; apart from it and the root name, the
        // opponent is an identical copy.
        if (player) car->tag = "Player";
        GameObject* body = Child(car, "Body");
        body->tag = "CarBody";
        body->transform()->SetLocalPosition(kBuiltBodyPosition);
        GameObject* wheels = Child(car, "Wheels");
        // Each of the four wheels gets one stock object and ten variants, 44 in all, created wheel
        // by wheel.
        for (int w = 1; w <= 4; ++w) {
            Child(wheels, Numbered("orjin", w));
            // The name is variant, dot, wheel: "5.2" is the fifth variant on the second wheel.
            // Only variant 1 starts active.
            for (int k = 1; k <= 10; ++k) Child(wheels, std::to_string(k) + "." + std::to_string(w), k == 1);
        }
        // All of these start active, so a set-up that merely switched the chosen one on would
        // leave the others showing and fail the tests.
        for (int v = 1; v <= 10; ++v) {
            Child(body, Numbered("s", v));
            Child(body, Numbered("egzoz", v));
            Child(body, Numbered("k", v));
        }
        for (int v = 1; v <= 7; ++v) Child(body, Numbered("t", v));
        // Both plates carry the same tag and a label reading "OLD", so a plate that was not
        // written to can be told from one that was emptied.
        for (const char* plateName : {"PlateFront", "PlateBack"}) {
            GameObject* plate = Child(body, plateName);
            plate->tag = "Plaka";
            Child(plate, "Label")->AddComponent<TextMesh>()->text = "OLD";
        }
        return car;
    }

    // An opponent built from the same template first, then the player's car, then the scene's
    // "ModifiedManager" told which vehicle the player drives; runs the set-up to its end.
    ModifiedRace* Race(const std::string& racerName) {
        // The opponent comes first so that a lookup taking the first match by name in the whole
        // scene would pick its parts and not the player's.
        opponent_ = BuildCar("Opponent", false);
        player_ = BuildCar(racerName, true);
        auto* modified = GameObject::Create("ModifiedManager")->AddComponent<ModifiedRace>();
        // Set before any frame runs, because the name decides which stored choices apply, if any
        // do.
        modified->racerName = racerName;
        Simulate(0.3f);
        return modified;
    }

    // The path is followed without null checks, so it suits only cars from BuildCar and the plate
    // names used there.
    TextMesh* Label(GameObject* car, const char* plate) {
        return car->transform()->Find(std::string("Body/") + plate + "/Label")->GetComponent<TextMesh>();
    }
    Transform* Body(GameObject* car) { return car->transform()->Find("Body"); }

    // Race sets both again on each call; after a ResetEngine the earlier pointers must not be used
    // until then.
    GameObject* opponent_ = nullptr;
    GameObject* player_ = nullptr;
};

TEST_F(ModifiedRaceTest, NothingStoredShowsTheFirstVariantsAndEmptiesThePlates) {
    ModifiedRace* modified = Race("CAR_1");

    // The list must be full before it is indexed. It runs wheel by wheel with the stock object
    // first, so variant k of wheel w is at (w - 1) * 11 + k: "1.2" at 11 + 1 = 12 and "10.4" at 33
    // + 10 = 43.
    ASSERT_EQ(modified->wheel.size(), 44u);
    EXPECT_EQ(modified->wheel[0]->name, "orjin1");
    EXPECT_EQ(modified->wheel[12]->name, "1.2");
    EXPECT_EQ(modified->wheel[43]->name, "10.4");
    EXPECT_EQ(modified->spoiler.size(), 10u);
    EXPECT_EQ(modified->roofScope.size(), 7u);
    EXPECT_EQ(modified->CarBody.get(), Body(player_)->gameObject());

    // A missing key counts as 0, which means the first variant; the stock wheels, active as built,
    // must have been hidden.
    EXPECT_EQ(Shown(modified->wheel), (std::vector<std::string>{"1.1", "1.2", "1.3", "1.4"}));
    EXPECT_EQ(Shown(modified->spoiler), std::vector<std::string>{"s1"});
    EXPECT_EQ(Shown(modified->exhaust), std::vector<std::string>{"egzoz1"});
    EXPECT_EQ(Shown(modified->hoodScope), std::vector<std::string>{"k1"});
    EXPECT_EQ(Shown(modified->roofScope), std::vector<std::string>{"t1"});
    // Part names are the same on both cars, so only the parent chain proves that the lists hold
    // the player's parts.
    for (const auto& list :
         {modified->wheel, modified->spoiler, modified->exhaust, modified->hoodScope, modified->roofScope})
        for (const Ref<GameObject>& part : list)
            EXPECT_TRUE(part->transform()->IsChildOf(player_->transform()));

    EXPECT_EQ(Body(player_)->localPosition(), kBuiltBodyPosition) << "suspension 0 leaves the body as built";
    EXPECT_EQ(Label(player_, "PlateFront")->text, "");
    EXPECT_EQ(Label(player_, "PlateBack")->text, "");

    // The opponent built from the same template keeps its own look.
    EXPECT_TRUE(opponent_->transform()->Find("Wheels/orjin1")->gameObject()->activeSelf());
    // The opponent's second spoiler is still active, as built; on the player's car the set-up has
    // hidden it.
    EXPECT_TRUE(opponent_->transform()->Find("Body/s2")->gameObject()->activeSelf());
    EXPECT_EQ(Label(opponent_, "PlateFront")->text, "OLD");
}

// Stored values count from 0 and part names from 1: a stored wheel 4 shows "5.1" to "5.4" and a
// stored spoiler 9 shows "s10". For wheels, -1 brings back the stock set. Kinds without a stored
// value fall back to their first variant.
TEST_F(ModifiedRaceTest, TheStoredVariantsOfTheCarAreShown) {
    struct Case {
        const char* car;
        std::map<std::string, int> stored;
        std::vector<std::string> wheels, spoiler, exhaust, hoodScope, roofScope;
    };
    // The first case also stores a wheel for car 1, which must not show on car 2: each key ends in
    // the number of its car.
    const Case cases[] = {
        {"CAR_2",
         {{"wheelSelectCar2", 4},
          {"spoilerSelectCar2", 9},
          {"exhaustSelectCar2", 3},
          {"roofScopeSelectCar2", 6},
          {"wheelSelectCar1", 7}},
         {"5.1", "5.2", "5.3", "5.4"},
         {"s10"},
         {"egzoz4"},
         {"k1"},
         {"t7"}},
        {"CAR_4",
         {{"wheelSelectCar4", -1}, {"hoodScopeSelectCar4", 2}, {"spoilerSelectCar4", 42}},
         {"orjin1", "orjin2", "orjin3", "orjin4"},
         {},  // a value no variant has shows none
         {"egzoz1"},
         {"k3"},
         {"t1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.car);
        // Clears the scene and the stored values of the previous case, so it has to come before
        // this case's values are written.
        ResetEngine();
        for (const auto& [key, value] : c.stored) Store::SetInt(key, value);
        ModifiedRace* modified = Race(c.car);
        EXPECT_EQ(Shown(modified->wheel), c.wheels);
        EXPECT_EQ(Shown(modified->spoiler), c.spoiler);
        EXPECT_EQ(Shown(modified->exhaust), c.exhaust);
        EXPECT_EQ(Shown(modified->hoodScope), c.hoodScope);
        EXPECT_EQ(Shown(modified->roofScope), c.roofScope);
    }
}

TEST_F(ModifiedRaceTest, ThePlateTextGoesOnBothPlatesOfCars1And2AndTheFirstOfCars3And4) {
    struct Case {
        const char* car;
        const char* plate;
        const char* front;
        const char* back;
    };
    // An empty plate text is still written, turning "OLD" into "". For cars 3 and 4 the back plate
    // keeps "OLD".
    const Case cases[] = {
        {"CAR_1", "34 NL 01", "34 NL 01", "34 NL 01"},
        {"CAR_2", "", "", ""},
        {"CAR_3", "ABC", "ABC", "OLD"},
        {"CAR_4", "", "", "OLD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.car);
        ResetEngine();
        // One key serves all cars, unlike the part choices, whose keys carry a car number.
        Store::SetString("Plaka", c.plate);
        ModifiedRace* modified = Race(c.car);
        EXPECT_EQ(Label(player_, "PlateFront")->text, c.front);
        EXPECT_EQ(Label(player_, "PlateBack")->text, c.back);
        // Both plates are found for every car, even where only the first is given the text.
        EXPECT_EQ(modified->plaka.size(), 2u);
        ASSERT_FALSE(modified->plakaA.empty());
        EXPECT_EQ(modified->plakaA[0].get(), Label(player_, "PlateFront"));
    }
}

TEST_F(ModifiedRaceTest, TheStoredSuspensionSetsTheBodyOfThatCarOnly) {
    // Two cars have a setting, but only the one for car 3 may move the body, and the set-up must
    // leave both stored values as they are.
    Store::SetInt("SuspansionCar3", 5);
    Store::SetInt("SuspansionCar2", 4);
    ModifiedRace* modified = Race("CAR_3");
    Transform* body = Body(player_);
    ExpectNear(body->localPosition(), Vector3(0.02976f, -0.9f, -0.36924f), 1e-6f);
    // Compares the rotations by the angle between them, so it does not matter which Euler angles
    // describe them. Setting 5 of car 3 tilts the body 1 degree about x.
    EXPECT_NEAR(Quaternion::Angle(body->localRotation(), Quaternion::Euler(1, 0, 0)), 0, 0.01f);
    EXPECT_EQ(Store::GetInt("SuspansionCar3"), 5);
    EXPECT_EQ(Store::GetInt("SuspansionCar2"), 4);
    EXPECT_EQ(Body(opponent_)->localPosition(), kBuiltBodyPosition);

    // A level stance straightens the body again; setting 0 and unknown settings leave it, but are stored.
    modified->suspansionSelect(7);
    ExpectNear(body->localPosition(), Vector3(0.02976f, -0.92f, -0.36924f), 1e-6f);
    EXPECT_NEAR(Quaternion::Angle(body->localRotation(), Quaternion::identity), 0, 0.01f);
    // A tilt set by hand, which no call below may undo: a setting that wrongly levelled the body
    // would show as a 3 degree difference.
    body->SetLocalEulerAngles(Vector3(3, 0, 0));
    // Just below, just above and well outside the valid settings 1 to 7. Each is stored all the
    // same, while position and tilt stay.
    for (int setting : {0, 8, -1}) {
        modified->suspansionSelect(setting);
        EXPECT_EQ(Store::GetInt("SuspansionCar3"), setting);
        ExpectNear(body->localPosition(), Vector3(0.02976f, -0.92f, -0.36924f), 1e-6f);
        EXPECT_NEAR(Quaternion::Angle(body->localRotation(), Quaternion::Euler(3, 0, 0)), 0, 0.01f);
    }
}

TEST_F(ModifiedRaceTest, AnotherVehicleHasItsPartsFoundButNothingApplied) {
    Store::SetInt("wheelSelectCar1", 3);
    Store::SetString("Plaka", "NEW");
    // "Rival" is not one of the CAR_ names, so no car number goes with it, although the car
    // carries the player tag and its parts are found.
    ModifiedRace* modified = Race("Rival");
    ASSERT_EQ(modified->wheel.size(), 44u);
    for (const Ref<GameObject>& part : modified->wheel) EXPECT_TRUE(part);
    EXPECT_TRUE(modified->CarBody);
    EXPECT_EQ(modified->plaka.size(), 2u);

    // Four stock wheels and four first variants are active as built, so 8 means that nothing was
    // switched.
    EXPECT_EQ(Shown(modified->wheel).size(), 8u) << "stock and first variant of each wheel, as built";
    EXPECT_EQ(Shown(modified->spoiler).size(), 10u);
    EXPECT_EQ(Label(player_, "PlateFront")->text, "OLD");
    // For such a vehicle the call neither moves the body nor writes a key for any of the four
    // cars.
    modified->suspansionSelect(3);
    EXPECT_EQ(Body(player_)->localPosition(), kBuiltBodyPosition);
    for (int n = 1; n <= 4; ++n) EXPECT_FALSE(Store::HasKey(Numbered("SuspansionCar", n))) << n;
}

TEST_F(ModifiedRaceTest, WithoutAPlayerRacerThePartsAreTheFirstOfTheScene) {
    // With no car tagged as the player's, the search falls back to the scene as a whole, and the
    // choices for CAR_1 are still applied to what it finds.
    BuildCar("Showroom", false);
    auto* modified = GameObject::Create("ModifiedManager")->AddComponent<ModifiedRace>();
    modified->racerName = "CAR_1";
    Simulate(0.3f);
    EXPECT_EQ(Shown(modified->wheel), (std::vector<std::string>{"1.1", "1.2", "1.3", "1.4"}));
    ASSERT_TRUE(modified->CarBody);
    EXPECT_EQ(modified->CarBody->name, "Body");
}

TEST(SuspensionStance, TheTableHoldsSevenSettingsForFourCars) {
    struct Case {
        int car, setting;
        // False marks a level stance, listed with angle 0; true goes with an angle in degrees,
        // which may be negative.
        bool tilt;
        float angle;
        Vector3 position;
    };
    const Case cases[] = {
        {1, 1, true, -1.5f, {0, -0.90823f, -0.35535f}},  {1, 5, true, 2, {0, -0.92f, -0.35535f}},
        {2, 2, true, 1.5f, {0.029935f, -0.85f, -0.42f}}, {2, 6, true, -1, {0.029935f, -0.9f, -0.42f}},
        {3, 4, false, 0, {0.02976f, -0.87f, -0.36924f}}, {3, 6, true, -1, {0.02976f, -0.92f, -0.36924f}},
        {4, 3, false, 0, {-0.09f, -0.63f, 0.075918f}},   {4, 7, false, 0, {-0.09f, -0.77f, 0.075918f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "car " << c.car << " setting " << c.setting);
        SuspensionStance stance;
        ASSERT_TRUE(FindSuspensionStance(c.car, c.setting, stance));
        EXPECT_EQ(stance.tilt, c.tilt);
        // Angle and position are compared exactly, without a tolerance, because the table should
        // return the very numbers listed.
        EXPECT_EQ(stance.angle, c.angle);
        EXPECT_EQ(stance.localPosition, c.position);
    }
    SuspensionStance stance;
    // One step outside each limit: settings 0 and 8, cars 0 and 5, and a negative setting.
    const std::pair<int, int> outside[] = {{1, 0}, {1, 8}, {0, 1}, {5, 1}, {2, -3}};
    for (auto [car, setting] : outside)
        EXPECT_FALSE(FindSuspensionStance(car, setting, stance)) << car << " " << setting;
    // Car 1 with setting 1 is a valid pair, so the false result comes from the missing body alone.
    EXPECT_FALSE(ApplySuspensionStance(nullptr, 1, 1));
}

}  // namespace
}  // namespace nl
