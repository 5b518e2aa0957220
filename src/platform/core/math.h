// Everything in the engine's math library, for code that uses most of it.
#pragma once

#include "platform/core/color.h"
#include "platform/core/mathf.h"
#include "platform/core/matrix4x4.h"
#include "platform/core/quaternion.h"
#include "platform/core/rect.h"
#include "platform/core/vector2.h"
#include "platform/core/vector3.h"
#include "platform/core/vector4.h"
