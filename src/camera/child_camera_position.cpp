/*
 * Registers the camera mount component; its one reflected field, `mode`, is declared in the
 * header.
 */
#include "camera/child_camera_position.h"

namespace nl {

NL_REGISTER_COMPONENT(ChildCameraPosition, 0)

}  // namespace nl
