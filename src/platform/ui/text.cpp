#include "platform/ui/text.h"

namespace nl {

NL_REGISTER_COMPONENT(Text, 0)

}  // namespace nl
