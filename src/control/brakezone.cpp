#include "control/brakezone.h"

namespace nl {

NL_REGISTER_COMPONENT(Brakezone, 0)

}  // namespace nl
