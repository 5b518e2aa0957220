// Vehicle templates that cannot race are refused before the race, with one message naming the template,
// the object and the field; the shipped cars pass.
#include "vehicle/vehicle_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "demo/headless_race.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/resources.h"
#include "platform/storage/key_value_store.h"
#include "vehicle/car_controller.h"

namespace nl {
namespace {

// Counts how often a piece of text occurs, which lets the race test prove that a reason is
// reported exactly once. The other tests call CheckVehicleTemplate directly on templates loaded
// into the fixture's engine, edit fields in place and compare the message with the expected
// wording. The race test works on JSON files instead: it copies the assets, breaks one car file
// per row and runs the headless race against the copy. The search moves on by one character, so
// overlapping matches count too: "aa" occurs twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

class VehicleCheckTest : public ::testing::Test {
  protected:
    // Declared before the engine, which holds a pointer to it: members are destroyed in reverse
    // order, so the store outlives the engine.
    MemoryStore store;
    Engine engine{EngineConfig{1, {}, &store}};
};

TEST_F(VehicleCheckTest, ShippedCarsPass) {
    for (const char* path :
         {"PlayerVehicles/CAR_1", "PlayerVehicles/CAR_2", "PlayerVehicles/CAR_3", "PlayerVehicles/CAR_4",
          "Opponents/Rival_1", "Opponents/Rival_2", "Opponents/Rival_3", "Opponents/Rival_4"}) {
        std::string error;
        GameObject* car = engine.resources().LoadTemplate(path, &error);
        ASSERT_NE(car, nullptr) << error;
        // True when the path starts with this prefix. The flag makes the check also ask for what
        // only the player's car needs, such as PlayerControl.
        const bool player = std::string(path).rfind("PlayerVehicles/", 0) == 0;
        EXPECT_TRUE(CheckVehicleTemplate(*car, path, player, error)) << error;
    }
}

// One edit of the shipped car per row, undone after it.
TEST_F(VehicleCheckTest, BrokenFieldsAreNamedWithTheTemplateAndObject) {
    std::string error;
    GameObject* car = engine.resources().LoadTemplate("PlayerVehicles/CAR_1", &error);
    ASSERT_NE(car, nullptr) << error;
    // These pointers lead into the loaded template itself, so an edit through them is what
    // CheckVehicleTemplate sees on the next call, and it would stay there if it were not undone.
    auto* body = car->GetComponent<Rigidbody>();
    auto* controller = car->GetComponent<Car_Controller>();
    WheelCollider* front = controller->FL_WheelCollider.get();
    WheelCollider* rear = controller->RR_WheelCollider.get();
    ASSERT_TRUE(body && controller && front && rear);
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        const char* what;
        // The edits capture the pointers above by reference and run only when the loop calls them,
        // so building the table changes nothing.
        std::function<void()> edit;
        const char* says;
    };
    const std::vector<Row> rows = {
        {"wheel radius 0", [&] { front->radius = 0; },
         "WheelCollider on FL_WheelCollider: radius 0 m is out of range"},
        {"negative wheel radius", [&] { rear->radius = -0.3f; }, "RR_WheelCollider: radius -0.3 m"},
        {"a 100 m wheel", [&] { front->radius = 100; }, "radius 100 m is out of range (0.1 to 2 m)"},
        {"centre of mass at 1e30", [&] { controller->centerOfMass.y = 1e30f; },
         "Car_Controller on CAR_1: centerOfMass.y 1e+30 m is out of range"},
        {"negative sideways stiffness", [&] { rear->sidewaysFriction.stiffness = -1; },
         "sidewaysFriction.stiffness -1 is out of range"},
        {"no mass", [&] { body->mass = 0; },
         "Rigidbody on CAR_1: mass 0 kg is out of range (50 to 50000 kg)"},
        {"an infinite mass", [&] { body->mass = inf; }, "Rigidbody on CAR_1: mass is infinite"},
        {"a spring that is not a number",
         [&] { front->suspensionSpring.spring = std::numeric_limits<float>::quiet_NaN(); },
         "suspensionSpring.spring is not a number"},
        {"a missing wheel", [&] { controller->RL_WheelCollider = nullptr; },
         "RL_WheelCollider names no WheelCollider"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every field that some row edits is saved here. A row that breaks another field needs a
        // matching save and restore, or its damage would carry over into the rows after it.
        const float mass = body->mass;
        const Vector3 com = controller->centerOfMass;
        const Ref<WheelCollider> rl = controller->RL_WheelCollider;
        const float frontRadius = front->radius, rearRadius = rear->radius;
        const float stiffness = rear->sidewaysFriction.stiffness, spring = front->suspensionSpring.spring;
        row.edit();
        EXPECT_FALSE(CheckVehicleTemplate(*car, "PlayerVehicles/CAR_1", true, error));
        // A result of 0 means that the message begins with this prefix, while the row's own text
        // may stand anywhere in it.
        EXPECT_EQ(error.rfind("vehicle template PlayerVehicles/CAR_1: ", 0), 0u) << error;
        EXPECT_NE(error.find(row.says), std::string::npos) << error;
        body->mass = mass;
        controller->centerOfMass = com;
        controller->RL_WheelCollider = rl.get();
        front->radius = frontRadius;
        rear->radius = rearRadius;
        rear->sidewaysFriction.stiffness = stiffness;
        front->suspensionSpring.spring = spring;
        // Passing again proves that the restore was complete. It is an ASSERT because later rows
        // would otherwise fail for the wrong reason.
        ASSERT_TRUE(CheckVehicleTemplate(*car, "PlayerVehicles/CAR_1", true, error)) << "restored: " << error;
    }
}

TEST_F(VehicleCheckTest, ACarWithoutItsComponentsCannotRace) {
    // An object with nothing added to it; the missing Rigidbody is the problem the message has to
    // name.
    GameObject* bare = engine.CreateGameObject("CAR_1");
    std::string error;
    EXPECT_FALSE(CheckVehicleTemplate(*bare, "PlayerVehicles/CAR_1", true, error));
    EXPECT_NE(error.find("CAR_1: has no Rigidbody component"), std::string::npos) << error;
    // An opponent cannot stand in for the player's car: no key or button would drive it.
    std::string loadError;
    GameObject* rival = engine.resources().LoadTemplate("Opponents/Rival_1", &loadError);
    ASSERT_NE(rival, nullptr) << loadError;
    // The player flag is deliberately true for an opponent's template. The same template passes
    // with false in ShippedCarsPass, so only the missing PlayerControl can be at fault here.
    EXPECT_FALSE(CheckVehicleTemplate(*rival, "Opponents/Rival_1", true, error));
    EXPECT_NE(error.find("has no PlayerControl"), std::string::npos) << error;
}

// The whole command: a race with a broken template in an assets folder of its own stops before the race
// with exit code 1 and the reason said once.
TEST(VehicleTemplateRace, ABrokenPlayerCarIsRefusedBeforeTheRace) {
    const std::filesystem::path shipped(NITROLAP_SOURCE_ASSETS);
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder. Anything left under the same name is removed before copying, and only the copy is
    // ever edited.
    const std::filesystem::path assets =
        std::filesystem::temp_directory_path() / ("nitrolap-vehicle-check-" + std::to_string(getpid()));
    std::filesystem::remove_all(assets);
    std::filesystem::copy(shipped, assets, std::filesystem::copy_options::recursive);
    const std::filesystem::path carFile = assets / "resources" / "PlayerVehicles" / "CAR_1.json";
    nlohmann::json original;
    std::ifstream(carFile) >> original;

    struct Row {
        const char* what;
        std::function<void(nlohmann::json&)> edit;
        const char* says;
    };
    // Returns a reference into the document it is given, so the caller's edit lands there. The
    // explicit return type matters: without it the lambda would return a copy and the edit would
    // be lost. A missing wheel throws, so the row cannot run on an unbroken car.
    auto wheel = [](nlohmann::json& car) -> nlohmann::json& {
        for (auto& child : car["object"]["children"])
            if (child["name"] == "FL_WheelCollider") return child["components"][0]["fields"];
        throw std::runtime_error("no FL_WheelCollider in CAR_1");
    };
    // The mass of 1e308 fits a double, and so survives in the JSON, but is far above the largest
    // float, about 3.4e38. That row therefore expects a complaint about the number's size, not
    // about the mass range.
    const std::vector<Row> rows = {
        {"no components", [](nlohmann::json& c) { c["object"]["components"] = nlohmann::json::array(); },
         "has no Rigidbody component"},
        {"a mass of 1e308", [](nlohmann::json& c) { c["object"]["components"][0]["fields"]["mass"] = 1e308; },
         "1e+308 is too large"},
        {"a wheel 100 m across", [&](nlohmann::json& c) { wheel(c)["radius"] = 100; },
         "WheelCollider on FL_WheelCollider: radius 100 m is out of range"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh copy for each row, so nothing has to be undone: the file is overwritten whole
        // with exactly one fault in it.
        nlohmann::json car = original;
        row.edit(car);
        // The temporary stream is closed at the end of this statement, so the file is complete on
        // disk before the race reads it.
        std::ofstream(carFile) << car.dump(1);
        HeadlessRaceOptions options;
        options.assetsFolder = assets.string();
        options.laps = 1;
        options.opponents = 1;
        options.progress = false;
        std::ostringstream out, err;
        EXPECT_EQ(RunHeadlessRace(options, out, err), 1) << err.str();
        EXPECT_EQ(out.str(), "") << "no race, no results";
        EXPECT_NE(err.str().find("PlayerVehicles/CAR_1"), std::string::npos) << err.str();
        EXPECT_NE(err.str().find(row.says), std::string::npos) << err.str();
        // Finding the text is not enough, since a reason reported at two levels would pass the
        // check above; the count has to be exactly one.
        EXPECT_EQ(Occurrences(err.str(), row.says), 1u) << "said once: " << err.str();
    }
    // The checks in the loop are EXPECTs, which do not leave the test, so a failed row still gets
    // here and the copy is deleted.
    std::filesystem::remove_all(assets);
}

}  // namespace
}  // namespace nl
