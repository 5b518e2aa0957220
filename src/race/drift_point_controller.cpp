#include "race/drift_point_controller.h"

namespace nl {

NL_REGISTER_COMPONENT(DriftPointController, 0)

}  // namespace nl
