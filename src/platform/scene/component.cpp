/*
 * Forwards component calls to the owning object and its engine. Routines and timed calls are
 * handed to the engine under this component's pointer, so these methods need an attached component
 * and cannot be used in a constructor, where gameObject_ is still null.
 */
#include "platform/scene/component.h"

#include "platform/scene/component_macros.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace nl {

const TypeInfo& Component::StaticType() {
    // Built once on the first call and never deleted, so references to it stay valid until the
    // program ends.
    static const TypeInfo* info = [] {
        auto* t = new TypeInfo;
        t->name = "Component";
        return t;
    }();
    return *info;
}

Transform* Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag; }
bool Component::CompareTag(std::string_view t) const { return gameObject_->tag == t; }

void Component::SetEnabled(bool value) {
    if (enabled_ == value || destroyed()) return;
    // Set before the engine is told, so hooks it runs in response already read the new value.
    enabled_ = value;
    gameObject_->engine().OnEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const {
    return !destroyed() && enabled_ && gameObject_->activeInHierarchy();
}

NL_REGISTER_ABSTRACT_COMPONENT(Behaviour)

CoroutineHandle Behaviour::StartCoroutine(Coroutine routine) {
    return gameObject()->engine().StartRoutine(this, std::move(routine));
}
void Behaviour::StopCoroutine(CoroutineHandle handle) { gameObject()->engine().StopRoutine(this, handle); }
void Behaviour::StopAllCoroutines() { gameObject()->engine().StopRoutines(this); }

void Behaviour::Invoke(std::string name, std::function<void()> fn, float delay) {
    // A period of -1 marks a single call. InvokeRepeating raises negative periods to 0, so -2
    // still repeats instead of looking like this.
    gameObject()->engine().AddInvoke(this, std::move(name), std::move(fn), delay, -1);
}
void Behaviour::InvokeRepeating(std::string name, std::function<void()> fn, float first, float period) {
    gameObject()->engine().AddInvoke(this, std::move(name), std::move(fn), first, std::max(0.0f, period));
}
// True selects every invocation of this component, whatever its name; the overload taking a name
// passes false.
void Behaviour::CancelInvoke() { gameObject()->engine().CancelInvokes(this, {}, true); }
void Behaviour::CancelInvoke(std::string_view name) { gameObject()->engine().CancelInvokes(this, name, false); }
bool Behaviour::IsInvoking() const { return gameObject()->engine().HasInvoke(this, {}, true); }
bool Behaviour::IsInvoking(std::string_view name) const { return gameObject()->engine().HasInvoke(this, name, false); }

}  // namespace nl
