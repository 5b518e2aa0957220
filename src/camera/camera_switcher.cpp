/*
 * Registers the marker component at order 0, after the camera manager's -100.
 */
#include "camera/camera_switcher.h"

namespace nl {

NL_REGISTER_COMPONENT(CameraSwitcher, 0)

}  // namespace nl
