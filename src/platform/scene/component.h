// A piece of behaviour or data attached to a GameObject. Plain components (Transform, bodies, colliders)
// get the creation, enable, disable and destruction hooks; Behaviour adds the per-frame ones.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/object.h"
#include "platform/scene/type_info.h"

namespace nl {

class GameObject;
class Transform;
class Engine;

class Component : public Object {
public:
    ~Component() override = default;

    virtual const TypeInfo& GetType() const = 0;
    static const TypeInfo& StaticType();

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;

    // Components without an on/off switch (Transform, Rigidbody) stay enabled.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // Lifecycle hooks, called by the engine.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    bool awoken() const { return awoken_; }

private:
    friend class Engine;
    friend class GameObject;
    friend class SceneFileReader;
    GameObject* gameObject_ = nullptr;
    uint64_t sequence_ = 0;  // creation order; ties in execution order break by it
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableCalled_ = false;  // OnEnable delivered and not yet matched by OnDisable
    bool started_ = false;
    bool startPending_ = false;
    bool destroyQueued_ = false;
    bool destroying_ = false;  // being destroyed now: a second request from its own callbacks is a no-op
};

}  // namespace nl
