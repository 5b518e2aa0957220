#include "race/statistics.h"

namespace nl {

NL_REGISTER_COMPONENT(Statistics, 0)

}  // namespace nl
