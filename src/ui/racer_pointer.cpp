#include "ui/racer_pointer.h"

#include "platform/scene/transform.h"

namespace nl {

NL_REGISTER_COMPONENT(RacerPointer, 0)

void RacerPointer::Reflect(TypeBuilder<RacerPointer>& t) {
    t.Field("target", &RacerPointer::target)
        .Field("height", &RacerPointer::height)
        .Field("wantedHeight", &RacerPointer::wantedHeight);
}

void RacerPointer::Start() {
    if (!target) return;
    wantedHeight = target->position().y + height;
    heightTaken_ = true;
}

void RacerPointer::Update() {
    if (!target) return;
    // A marker that got its racer only after it started takes its height from the first frame it has one,
    // rather than hovering at the world's floor.
    if (!heightTaken_) Start();
    const Vector3 racer = target->position();
    Quaternion heading = target->rotation();
    heading.x = 0;
    heading.z = 0;
    transform()->SetPositionAndRotation(Vector3(racer.x, wantedHeight, racer.z),
                                        Quaternion::Normalize(heading));
}

}  // namespace nl
