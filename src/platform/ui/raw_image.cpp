#include "platform/ui/raw_image.h"

namespace nl {

NL_REGISTER_COMPONENT(RawImage, 0)

}  // namespace nl
