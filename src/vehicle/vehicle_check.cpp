/*
 * Decides whether a vehicle template can race and words the first reason why it cannot.
 * CheckVehicleTemplate looks for the required components first and returns early when one is
 * missing, because the later steps dereference the body and the controller. It then puts the
 * numbers of the Rigidbody, the controller and the four wheels through one VehicleCheck, which
 * keeps the first failure and ignores later ones. The order of the calls therefore decides which
 * problem gets reported.
 */
#include "vehicle/vehicle_check.h"

#include <cmath>
#include <cstdio>

#include "control/opponent_control.h"
#include "control/player_control.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/game_object.h"
#include "race/progress_tracker.h"
#include "race/statistics.h"
#include "vehicle/car_controller.h"

namespace nl {

namespace {

// %g gives up to six significant digits without trailing zeros, so a bound of 0.001 reads "0.001",
// 50000 reads "50000" and 1e7 reads "1e+07".
std::string Number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

// One template's check: the first problem is kept, and everything after it is skipped.
class VehicleCheck {
  public:
    explicit VehicleCheck(std::string_view templatePath)
        : label_("vehicle template " + std::string(templatePath)) {}

    // The empty message is the passing state. Fail puts the label in front of every text, so a
    // recorded failure can never be empty and look like a pass.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // A body of 10 kg gives, for example, "vehicle template PlayerVehicles/CAR_1: Rigidbody on
    // CAR_1: mass 10 kg is out of range (50 to 50000 kg)".
    void Fail(const std::string& where, const std::string& message) {
        if (error_.empty()) error_ = label_ + ": " + where + ": " + message;
    }

    // A finite number in [lo, hi]; the bounds are what the car can be driven with, far wider than any
    // real car's.
    void Range(const std::string& where, const char* field, double v, double lo, double hi,
               const char* unit = "") {
        // Fail would drop a second message anyway; returning here also saves building it.
        if (!ok()) return;
        // The space belongs to the unit, so a field without one leaves no gap in the message.
        const std::string u = *unit ? std::string(" ") + unit : std::string();
        // This test has to come before the comparisons: NaN is neither below lo nor above hi, so
        // it would pass as being in range.
        if (!std::isfinite(v))
            Fail(where, std::string(field) + " is " + (std::isnan(v) ? "not a number" : "infinite") +
                            "; it must be " + Number(lo) + " to " + Number(hi) + u);
        else if (v < lo || v > hi)
            Fail(where, std::string(field) + " " + Number(v) + u + " is out of range (" + Number(lo) +
                            " to " + Number(hi) + u + ")");
    }

    // The reach limits each axis on its own, not the distance: with a reach of 10, the point (10,
    // 10, 10) passes although it is about 17.3 m from the origin. With several bad axes, x is
    // reported before y and y before z.
    void Point(const std::string& where, const char* field, const Vector3& v, double reach) {
        const std::string name(field);
        Range(where, (name + ".x").c_str(), v.x, -reach, reach, "m");
        Range(where, (name + ".y").c_str(), v.y, -reach, reach, "m");
        Range(where, (name + ".z").c_str(), v.z, -reach, reach, "m");
    }

    // Both slips have to be above zero, while the two values and the stiffness may be exactly
    // zero. The curve's name is put before each field, so a message tells
    // forwardFriction.stiffness from sidewaysFriction.stiffness.
    void Friction(const std::string& where, const char* curve, const WheelFrictionCurve& f) {
        const std::string c(curve);
        Range(where, (c + ".extremumSlip").c_str(), f.extremumSlip, 0.001, 10);
        Range(where, (c + ".extremumValue").c_str(), f.extremumValue, 0, 10);
        Range(where, (c + ".asymptoteSlip").c_str(), f.asymptoteSlip, 0.001, 100);
        Range(where, (c + ".asymptoteValue").c_str(), f.asymptoteValue, 0, 10);
        Range(where, (c + ".stiffness").c_str(), f.stiffness, 0, 10);
    }

    // Messages name the object the collider sits on rather than the controller's field, which
    // tells the four wheels apart as long as their objects have different names.
    void Wheel(const WheelCollider& w) {
        const std::string where = "WheelCollider on " + w.gameObject()->name;
        Point(where, "center", w.center, 10);
        Range(where, "radius", w.radius, 0.1, 2, "m");
        Range(where, "mass", w.mass, 1, 1000, "kg");
        Range(where, "wheelDampingRate", w.wheelDampingRate, 0, 1000);
        Range(where, "suspensionDistance", w.suspensionDistance, 0, 2, "m");
        Range(where, "forceAppPointDistance", w.forceAppPointDistance, -5, 5, "m");
        Range(where, "suspensionSpring.spring", w.suspensionSpring.spring, 0, 1e7, "N/m");
        Range(where, "suspensionSpring.damper", w.suspensionSpring.damper, 0, 1e6, "N·s/m");
        Range(where, "suspensionSpring.targetPosition", w.suspensionSpring.targetPosition, 0, 1);
        Friction(where, "forwardFriction", w.forwardFriction);
        Friction(where, "sidewaysFriction", w.sidewaysFriction);
    }

  private:
    std::string label_;
    std::string error_;
};

}  // namespace

// The error text is written on every path and comes out empty on success, so a message left from
// an earlier call does not survive.
bool CheckVehicleTemplate(const GameObject& vehicle, std::string_view templatePath, bool player,
                          std::string& error) {
    VehicleCheck check(templatePath);
    const std::string root = vehicle.name;
    // Since the first failure is kept, the order of these calls is an order of priority: an object
    // with none of the components is reported as having no Rigidbody.
    auto need = [&](bool present, const char* component, const char* why) {
        if (!present) check.Fail(root, std::string("has no ") + component + " component; " + why);
    };
    const auto* body = vehicle.GetComponent<Rigidbody>();
    const auto* car = vehicle.GetComponent<Car_Controller>();
    need(body != nullptr, "Rigidbody", "a racer's body is what the physics moves");
    need(car != nullptr, "Car_Controller", "nothing would drive the car");
    need(vehicle.GetComponent<Statistics>() != nullptr, "Statistics",
         "the race could not count its laps or see it finish");
    need(vehicle.GetComponent<ProgressTracker>() != nullptr, "ProgressTracker",
         "the race could not place it");
    if (player)
        need(vehicle.GetComponent<PlayerControl>() != nullptr, "PlayerControl",
             "the player could not drive it");
    else
        need(vehicle.GetComponent<OpponentControl>() != nullptr, "OpponentControl", "nobody would drive it");
    // Either pointer may still be null here, and both are dereferenced below without another test,
    // so this return must stay ahead of the number checks.
    if (!check.ok()) {
        error = check.error();
        return false;
    }

    const std::string rigid = "Rigidbody on " + root;
    check.Range(rigid, "mass", body->mass, 50, 50000, "kg");
    check.Range(rigid, "drag", body->drag, 0, 100, "1/s");
    check.Range(rigid, "angularDrag", body->angularDrag, 0, 100, "1/s");
    check.Range(rigid, "maxAngularVelocity", body->maxAngularVelocity, 0, 1000, "rad/s");

    const std::string controller = "Car_Controller on " + root;
    check.Point(controller, "centerOfMass", car->centerOfMass, 10);
    check.Range(controller, "engineTorque", car->engineTorque, 0, 1e6, "N·m");
    check.Range(controller, "brakeTorque", car->brakeTorque, 0, 1e6, "N·m");
    check.Range(controller, "handbrakeTourque", car->handbrakeTourque, 0, 1e6, "N·m");
    check.Range(controller, "maxSteerAngle", car->maxSteerAngle, 0, 80, "degrees");
    // The speeds are passed without a unit, so their messages show bare numbers.
    check.Range(controller, "topSpeed", car->topSpeed, 1, 1000);
    check.Range(controller, "maxReverseSpeed", car->maxReverseSpeed, 0, 1000);
    check.Range(controller, "boost", car->boost, 0, 1e6, "N");
    check.Range(controller, "brakeForce", car->brakeForce, 0, 1e7, "N");
    check.Range(controller, "numberOfGears", car->numberOfGears, 2, 20);
    check.Range(controller, "antiRollAmount", car->antiRollAmount, 0, 1e7);
    check.Range(controller, "downforce", car->downforce, 0, 1e5);
    check.Range(controller, "steerHelper", car->steerHelper, 0, 1000);
    check.Range(controller, "traction", car->traction, 0, 10);
    check.Range(controller, "nitroStrength", car->nitroStrength, 0, 1000, "m/s²");
    check.Range(controller, "nitroAddedSpeed", car->nitroAddedSpeed, 0, 1000);
    check.Range(controller, "slipstreamStrength", car->slipstreamStrength, 0, 1000, "m/s²");
    // Pairs each reference with its field name for the message. The wheels come from the
    // controller's own fields, not from a search through the children, so a collider the
    // controller does not name is not checked.
    const std::pair<const char*, const Ref<WheelCollider>*> wheels[] = {
        {"FL_WheelCollider", &car->FL_WheelCollider},
        {"FR_WheelCollider", &car->FR_WheelCollider},
        {"RL_WheelCollider", &car->RL_WheelCollider},
        {"RR_WheelCollider", &car->RR_WheelCollider},
    };
    for (const auto& [field, ref] : wheels) {
        // Also skips all four wheels when a number of the body or the controller has already
        // failed.
        if (!check.ok()) break;
        if (const WheelCollider* w = ref->get())
            check.Wheel(*w);
        else
            check.Fail(controller,
                       std::string(field) + " names no WheelCollider; a car races on four wheels");
    }
    error = check.error();
    return check.ok();
}

}  // namespace nl
