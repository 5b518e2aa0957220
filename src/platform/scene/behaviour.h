// A component with per-frame hooks, resumable routines and timed invocations.
#pragma once

#include <functional>
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/coroutine.h"

namespace nl {

class Collider;
struct Collision;

class Behaviour : public Component {
public:
    using Super = Component;
    static const TypeInfo& StaticType();

    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Visual-only work (wheel-model poses, tyre-mark meshes): called just before a picture is drawn, and
    // only then, so headless races skip it and nothing simulated may depend on it.
    virtual void PreRender() {}
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerStay(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}

    // Runs the routine up to its first wait at once, then resumes it each frame after Update.
    // Refused (empty handle, warning) while the object is inactive.
    CoroutineHandle StartCoroutine(Coroutine routine);
    void StopCoroutine(CoroutineHandle handle);
    void StopAllCoroutines();

    // Calls fn after delay seconds of scaled time. The name lets CancelInvoke and IsInvoking find it.
    void Invoke(std::string name, std::function<void()> fn, float delay);
    // First call after `first` seconds, then every `period` seconds (every frame when period <= 0).
    void InvokeRepeating(std::string name, std::function<void()> fn, float first, float period);
    void CancelInvoke();
    void CancelInvoke(std::string_view name);
    bool IsInvoking() const;
    bool IsInvoking(std::string_view name) const;
};

}  // namespace nl
