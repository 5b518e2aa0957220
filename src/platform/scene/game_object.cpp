/*
 * Guards changes to an object's layer and active flag, and searches the loaded scenes by name,
 * path or tag. Creation, new components and the effects of an active change are handed to the
 * engine. The searches visit the current engine's active objects.
 */
#include "platform/scene/game_object.h"

#include "platform/scene/engine.h"

namespace nl {

GameObject* GameObject::Create(std::string name) { return Engine::Current().CreateGameObject(std::move(name)); }

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) return;
    layer_ = layer;
}

void GameObject::SetActive(bool value) {
    // The flag is stored before the engine is told, so OnActiveChanged already sees the new value.
    if (activeSelf_ == value || destroyed()) return;
    activeSelf_ = value;
    if (!isTemplate()) engine_->OnActiveChanged(this);
}

Component* GameObject::AddComponent(const TypeInfo& type) { return engine_->AddComponent(this, type); }

Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (const auto& c : components_)
        if (!c->destroyed() && c->GetType().IsA(type)) return c.get();
    return nullptr;
}

namespace {
GameObject* FindByPath(Engine& engine, std::string_view path) {
    auto slash = path.find('/');
    // "Car/Body/Wheel" gives the root "Car" and leaves "Body/Wheel" for Transform::Find; with no
    // slash, npos makes the whole path the root name.
    std::string_view rootName = path.substr(0, slash);
    GameObject* found = nullptr;
    engine.ForEachObject([&](GameObject* go) {
        if (go->transform()->parent() == nullptr && go->name == rootName) {
            if (slash == std::string_view::npos) {
                found = go;
            } else if (Transform* t = go->transform()->Find(path.substr(slash + 1));
                       t && t->gameObject()->activeInHierarchy()) {
                found = t->gameObject();
            }
        }
        // A root with the right name but no active match below it leaves found null, so a later
        // root of the same name still gets its turn.
        return found == nullptr;
    }, false);
    return found;
}
}  // namespace

GameObject* GameObject::Find(std::string_view name) {
    Engine& engine = Engine::Current();
    if (name.find('/') != std::string_view::npos) {
        // "/Car" becomes "Car" but still goes to FindByPath, so it matches roots only, while a
        // plain "Car" matches at any depth.
        if (name.front() == '/') name.remove_prefix(1);
        return FindByPath(engine, name);
    }
    GameObject* found = nullptr;
    engine.ForEachObject([&](GameObject* go) {
        if (go->name == name) found = go;
        return found == nullptr;
    }, false);
    return found;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    GameObject* found = nullptr;
    Engine::Current().ForEachObject([&](GameObject* go) {
        if (go->tag == tag) found = go;
        return found == nullptr;
    }, false);
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    Engine::Current().ForEachObject([&](GameObject* go) {
        if (go->tag == tag) out.push_back(go);
        return true;
    }, false);
    return out;
}

}  // namespace nl
