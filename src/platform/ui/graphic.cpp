/*
 * Registers the abstract Graphic component and looks up its rectangle and canvas on every call,
 * storing neither pointer.
 */
#include "platform/ui/graphic.h"

#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace nl {

NL_REGISTER_ABSTRACT_COMPONENT(Graphic)

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }
Canvas* Graphic::canvas() const { return GetComponentInParent<Canvas>(); }

}  // namespace nl
