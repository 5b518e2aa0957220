#include "platform/render/text_mesh.h"

namespace nl {

NL_REGISTER_COMPONENT(TextMesh, 0)

}  // namespace nl
