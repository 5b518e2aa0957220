// The engine context: every object and scene, the time, the random generator, the services, and the
// frame itself. One Engine is current at a time; the static facades (Time, Random, Store, Log) and the
// find functions go through it. Tests make a fresh one per case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/scene/coroutine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/project_settings.h"
#include "platform/scene/scene.h"

namespace nl {

class Behaviour;
class Resources;
class SceneManager;
class PhysicsWorld;
class KeyValueStore;
struct CopyContext;

// A device or subsystem the frame calls into (input, physics, renderer, audio). Each has a complete null
// form so the same scenes run with a window, headless and in tests.
class EngineService {
public:
    virtual ~EngineService() = default;
    virtual void BeginFrame() {}  // before any game code of the frame (input polling)
    virtual void Render() {}      // after LateUpdate
};

struct EngineConfig {
    uint64_t seed = 0;
    std::filesystem::path assetsFolder;  // empty: the folder found next to the program or in the source tree
    KeyValueStore* store = nullptr;      // not owned; empty: an in-memory store
};

struct Routine {
    uint64_t id = 0;
    Behaviour* owner = nullptr;
    Coroutine::Handle root;
    Coroutine::Handle leaf;  // innermost routine, the one to resume
    WaitKind wait = WaitKind::None;
    double resumeAt = 0;
    int suspendedFrame = 0;
    std::function<bool()> until;
    bool finished = false;
    bool running = false;
};

class Engine {
    friend class SceneFileReader;

public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* TryCurrent();

    TimeState& time() { return time_; }
    RandomGenerator& random() { return random_; }
    Resources& resources() { return *resources_; }
    SceneManager& sceneManager() { return *sceneManager_; }
    PhysicsWorld& physics() { return *physics_; }
    void SetPhysics(std::unique_ptr<PhysicsWorld> world);
    KeyValueStore& store();
    const std::filesystem::path& assetsFolder() const { return assetsFolder_; }
    const ProjectSettings& settings() const { return settings_; }

    // Services run in the order added.
    void AddService(EngineService* service) { services_.push_back(service); }
    void RemoveService(EngineService* service);
    // The first added service of type T (or derived from it), or none.
    template <class T>
    T* FindService() const {
        for (EngineService* s : services_)
            if (auto* t = dynamic_cast<T*>(s)) return t;
        return nullptr;
    }

    // Services the engine owns, one per type (the audio device, the ad mediation): a module makes its
    // own on first use. They outlive every object of the engine.
    template <class T>
    T* FindOwnedService() const {
        for (const auto& [type, service] : owned_)
            if (*type == typeid(T)) return static_cast<T*>(service.get());
        return nullptr;
    }
    template <class T>
    T& SetOwnedService(std::unique_ptr<T> service) {
        T* raw = service.get();
        for (auto& [type, owned] : owned_)
            if (*type == typeid(T)) {
                owned = std::move(service);
                return *raw;
            }
        owned_.emplace_back(&typeid(T), std::move(service));
        return *raw;
    }

    // ---- objects ----
    GameObject* CreateGameObject(std::string name, Scene* scene = nullptr);  // nullptr: the active scene
    Component* AddComponent(GameObject* object, const TypeInfo& type);
    // Deferred to the end of the frame (or `delay` seconds later).
    void Destroy(Object* object, float delay = 0);
    // Gone at once: callbacks run and Refs read empty now; memory is released at the end of the frame.
    void DestroyImmediate(Object* object);
    // Copies an object and its hierarchy with every component; references into the copy are remapped.
    // The copy's name is the original's followed by "(Clone)".
    GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
    GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    void DontDestroyOnLoad(GameObject* object);

    // ---- scenes ----
    Scene& activeScene() { return *activeScene_; }
    Scene& persistentScene() { return *persistentScene_; }
    // A scene being built; its objects stay dormant until ActivateScene.
    Scene* CreateStagingScene(std::string name);
    // Replaces the active scene with `staged`: the old scene's objects are destroyed (all but those kept
    // on load), the new one's are awoken in execution order.
    void ActivateScene(Scene* staged);
    void DiscardStagingScene(Scene* staged);
    // Visits loaded objects in hierarchy order (active scene first, then the kept ones); stop by returning false.
    void ForEachObject(const std::function<bool(GameObject*)>& visit, bool includeInactive) const;

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        ForEachObject([&](GameObject* go) {
            found = go->GetComponent<T>();
            return found == nullptr;
        }, includeInactive);
        return found;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        ForEachObject([&](GameObject* go) {
            for (T* c : go->GetComponents<T>()) out.push_back(c);
            return true;
        }, includeInactive);
        return out;
    }

    // ---- the frame ----
    // One whole frame of `unscaledDeltaTime` seconds: services' input, pending Starts, fixed steps
    // (FixedUpdate then the physics step), Update, routines, invocations, LateUpdate, render, destruction.
    void RunFrame(float unscaledDeltaTime);
    bool inFrame() const { return inFrame_; }
    // Every started, enabled behaviour's PreRender, in execution order. The renderer calls it before it
    // draws a picture (never in a headless run), so it is the home of purely visual updates.
    void RunPreRender();
    // Work that must wait until nothing of the frame is on the stack (scene switches).
    void AtEndOfFrame(std::function<void()> fn) { endOfFrame_.push_back(std::move(fn)); }

    // ---- routines and invocations (used by Behaviour) ----
    CoroutineHandle StartRoutine(Behaviour* owner, Coroutine routine);
    void StopRoutine(Behaviour* owner, CoroutineHandle handle);
    void StopRoutines(Behaviour* owner);
    Routine* runningRoutine() const { return runningRoutine_; }
    void AddInvoke(Behaviour* owner, std::string name, std::function<void()> fn, float delay, float period);
    void CancelInvokes(Behaviour* owner, std::string_view name, bool all);
    bool HasInvoke(const Behaviour* owner, std::string_view name, bool any) const;

    // ---- lifecycle plumbing (used by GameObject, Component, Transform) ----
    void OnActiveChanged(GameObject* object);     // recomputes activeInHierarchy below object
    void OnEnabledChanged(Component* component);  // after Component::SetEnabled
    void OnParentChanged(Transform* t, Transform* oldParent);
    // Copies a hierarchy into `scene` (nullptr: as a template) without any lifecycle call yet.
    GameObject* CloneDormant(const GameObject* original, Scene* scene, Transform* parent, bool cloneName);
    // Makes a dormant hierarchy (a clone, or objects built by a scene file) take part in the frame.
    void Wake(GameObject* root) { OnActiveChanged(root); }
    // An object that belongs to no scene yet and receives no lifecycle calls (templates, scene building).
    GameObject* NewObject(std::string name, Scene* scene);

    size_t objectCount() const { return liveObjects_; }

private:
    struct Invocation {
        Behaviour* owner;
        std::string name;
        std::function<void()> fn;
        double next;
        float period;  // < 0: once
        bool dead = false;
    };
    struct DelayedDestroy {
        Ref<Object> target;
        double at;
    };

    void Awaken(std::vector<Component*>& batch);
    void CollectForActivation(GameObject* object, std::vector<Component*>& batch);
    void Deactivate(GameObject* object);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void QueueStart(Component* c);
    void RunPendingStarts();
    void RegisterBehaviour(Behaviour* b);
    void RunPhase(int phase);
    void ResumeRoutines();
    void RunInvokes();
    void ResumeRoutine(Routine& r);
    void ProcessDestroyQueue();
    void DestroyNow(GameObject* object, bool detach);
    void DestroyComponentNow(Component* c);
    void FreeObject(GameObject* object);
    void SweepRoutines();
    void CompactLists();
    GameObject* CloneHierarchy(const GameObject* original, Scene* scene, CopyContext& ctx,
                               std::vector<std::pair<const Component*, Component*>>& pairs);
    void LinkChild(Transform* parent, Transform* child);
    void SetSceneRecursive(GameObject* object, Scene* scene);

    EngineConfig config_;
    Engine* previous_ = nullptr;
    TimeState time_;
    TimeState* previousTime_ = nullptr;
    RandomGenerator random_;
    RandomGenerator* previousRandom_ = nullptr;
    std::unique_ptr<KeyValueStore> ownStore_;
    KeyValueStore* store_ = nullptr;
    KeyValueStore* previousStore_ = nullptr;
    std::filesystem::path assetsFolder_;
    ProjectSettings settings_;
    std::unique_ptr<Resources> resources_;
    std::unique_ptr<SceneManager> sceneManager_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::vector<EngineService*> services_;
    std::vector<std::pair<const std::type_info*, std::unique_ptr<EngineService>>> owned_;

    std::vector<std::unique_ptr<GameObject>> objects_;  // every object, templates included
    size_t liveObjects_ = 0;
    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* activeScene_ = nullptr;
    Scene* persistentScene_ = nullptr;
    uint64_t nextSequence_ = 0;

    // Behaviours with each per-frame hook, in execution order; holes (nullptr) are compacted after the frame.
    std::vector<Behaviour*> phaseLists_[4];
    std::vector<Behaviour*> phaseAdds_[4];
    bool iteratingPhase_[4] = {false, false, false, false};
    std::vector<Component*> pendingStarts_;

    std::vector<std::unique_ptr<Routine>> routines_;
    uint64_t nextRoutineId_ = 0;
    Routine* runningRoutine_ = nullptr;
    std::vector<Invocation> invokes_;
    std::vector<Invocation> newInvokes_;
    bool runningInvokes_ = false;

    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<DelayedDestroy> delayed_;
    std::vector<std::unique_ptr<Component>> freedComponents_;
    std::vector<GameObject*> freedObjects_;
    std::vector<std::unique_ptr<Scene>> retiredScenes_;
    std::vector<std::function<void()>> endOfFrame_;
    float fixedAccumulator_ = 0;
    bool inFrame_ = false;
};

// Free-function forms that read like the rest of the game code.
inline void Destroy(Object* object, float delay = 0) { Engine::Current().Destroy(object, delay); }
inline void DestroyImmediate(Object* object) { Engine::Current().DestroyImmediate(object); }
inline GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr) {
    return Engine::Current().Instantiate(original, parent);
}
inline GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                               Transform* parent = nullptr) {
    return Engine::Current().Instantiate(original, position, rotation, parent);
}
// Copies the component's object and returns the matching component of the copy.
template <class T>
T* Instantiate(const T* component, const Vector3& position, const Quaternion& rotation, Transform* parent = nullptr) {
    const GameObject* original = component->gameObject();
    GameObject* copy = Engine::Current().Instantiate(original, position, rotation, parent);
    const auto& a = original->components();
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].get() == component) return static_cast<T*>(copy->components()[i].get());
    return nullptr;
}
inline void DontDestroyOnLoad(GameObject* object) { Engine::Current().DontDestroyOnLoad(object); }
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    return Engine::Current().FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return Engine::Current().FindObjectsOfType<T>(includeInactive);
}

}  // namespace nl
