// A named thing in a scene: a Transform plus components, with a tag, a layer and an active flag.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/transform.h"

namespace nl {

class Scene;
class Engine;

class GameObject final : public Object {
public:
    // Creates an empty, active object at the root of the active scene of the current engine.
    static GameObject* Create(std::string name = "GameObject");

    std::string name;
    std::string tag = "Untagged";

    int layer() const { return layer_; }
    void SetLayer(int layer);

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    Engine& engine() const { return *engine_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);
    bool CompareTag(std::string_view t) const { return tag == t; }
    // Part of a loaded template (a prefab-like original): never receives lifecycle calls.
    bool isTemplate() const { return scene_ == nullptr; }

    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponent(T::StaticType()));
    }
    Component* AddComponent(const TypeInfo& type);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = As<T>(c.get()); t && !c->destroyed()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = As<T>(c.get()); t && !c->destroyed()) out.push_back(t);
        return out;
    }

    // `c` as a T, or nullptr. Component types answer from their registered type chain (a few pointer
    // compares); anything else, such as an interface several components implement, by dynamic_cast.
    template <class T>
    static T* As(Component* c) {
        if constexpr (requires { T::StaticType(); }) {
            return c->GetType().IsA(T::StaticType()) ? static_cast<T*>(c) : nullptr;
        } else {
            return dynamic_cast<T*>(c);
        }
    }
    Component* GetComponent(const TypeInfo& type) const;

    // Depth first, this object first, in hierarchy order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* child : transform_->children())
            if (auto* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (Transform* t = transform_; t; t = t->parent())
            if (auto* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Finding objects in the loaded scenes, in hierarchy order.
    static GameObject* Find(std::string_view name);  // active objects only; a '/' path walks from a root
    static GameObject* FindWithTag(std::string_view tag);  // active objects only
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

private:
    friend class Engine;
    friend class Transform;
    friend class SceneFileReader;
    GameObject() = default;

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_)
            if (auto* t = As<T>(c.get()); t && !c->destroyed()) out.push_back(t);
        for (Transform* child : transform_->children())
            child->gameObject()->CollectInChildren(out, includeInactive);
    }

    Engine* engine_ = nullptr;
    Scene* scene_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    size_t slot_ = 0;  // index in the engine's object table
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyQueued_ = false;
    bool destroying_ = false;  // inside DestroyNow: its own callbacks asking again must not start it over
    bool dontDestroyOnLoad_ = false;
};

// Component's forwarding helpers, now that GameObject is complete.
template <class T>
T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }
template <class T>
std::vector<T*> Component::GetComponents() const { return gameObject_->GetComponents<T>(); }
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}

}  // namespace nl
