// The suspension stances the garage offers for the four modifiable cars: how far each setting lowers the
// body and how much it tilts it. The garage's car models and the race car use the same table.
#pragma once

#include "platform/core/math.h"

namespace nl {

class Transform;

struct SuspensionStance {
    bool tilt = false;      // tilted stances turn the body about its x axis; level ones straighten it
    float angle = 0;        ///< degrees about the body's x axis
    Vector3 localPosition;  ///< m, in the body's parent space
};

// The stance of `setting` (1 to 7) on car `car` (1 to 4); false for setting 0 (stock) and every value or
// car the table does not hold, which leave the body as it is.
bool FindSuspensionStance(int car, int setting, SuspensionStance& stance);

// Puts the body in the stance; false (body untouched) when there is none for that car and setting.
bool ApplySuspensionStance(Transform* body, int car, int setting);

}  // namespace nl
