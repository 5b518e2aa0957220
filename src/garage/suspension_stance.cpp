/*
 * Looks up a body pose by car and setting in a fixed table and writes it to a transform. Applying
 * goes through the lookup, so both refuse the same numbers, and a refusal leaves the transform
 * untouched. The rows hold tilt and height; the x and z offsets are kept once per car.
 */
#include "garage/suspension_stance.h"

#include "platform/scene/transform.h"

namespace nl {

namespace {

struct StanceRow {
    bool tilt;
    float angle[4];  // per car
    float y[4];      // per car
};

// Settings 1 to 7.
constexpr StanceRow kStances[7] = {
    {true, {-1.5f, -1.5f, -1.5f, -1.5f}, {-0.90823f, -0.85f, -0.87f, -0.7f}},
    {true, {1.5f, 1.5f, 1.5f, 1.5f}, {-0.90823f, -0.85f, -0.87f, -0.7f}},
    {false, {0, 0, 0, 0}, {-0.8f, -0.8f, -0.8f, -0.63f}},
    {false, {0, 0, 0, 0}, {-0.90823f, -0.85f, -0.87f, -0.7f}},
    {true, {2, 1, 1, 1}, {-0.92f, -0.9f, -0.9f, -0.75f}},
    {true, {-2, -1, -1, -1}, {-0.95f, -0.9f, -0.92f, -0.77f}},
    {false, {0, 0, 0, 0}, {-0.95f, -0.9f, -0.92f, -0.77f}},
};

// The body's x and z on each car do not change with the stance.
constexpr float kBodyX[4] = {0, 0.029935f, 0.02976f, -0.09f};
constexpr float kBodyZ[4] = {-0.35535f, -0.42f, -0.36924f, 0.075918f};

}  // namespace

bool FindSuspensionStance(int car, int setting, SuspensionStance& stance) {
    // Both numbers count from 1 and are checked before they become array indexes. Car 2 with
    // setting 5 reads row 4, column 1: tilted, angle 1, y -0.9, with x 0.029935 and z -0.42.
    if (car < 1 || car > 4 || setting < 1 || setting > 7) return false;
    const StanceRow& row = kStances[setting - 1];
    const int c = car - 1;
    stance.tilt = row.tilt;
    stance.angle = row.angle[c];
    stance.localPosition = Vector3(kBodyX[c], row.y[c], kBodyZ[c]);
    return true;
}

bool ApplySuspensionStance(Transform* body, int car, int setting) {
    SuspensionStance stance;
    if (!body || !FindSuspensionStance(car, setting, stance)) return false;
    if (stance.tilt) {
        body->SetLocalEulerAngles(Vector3(stance.angle, 0, 0));
        body->SetLocalPosition(stance.localPosition);
    } else {
        body->SetLocalPosition(stance.localPosition);
        body->SetLocalEulerAngles(Vector3::zero);
    }
    return true;
}

}  // namespace nl
