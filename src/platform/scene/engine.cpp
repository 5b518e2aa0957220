/*
 * Owns the scenes, game objects and components of a running game and drives them frame by frame.
 * RunFrame moves the clock, then runs pending starts, fixed steps with physics, updates, routines,
 * invocations, late updates and rendering, and after that destroys what was queued and lets the
 * scene manager act. Objects wake through Awaken, which queues Start for the next
 * RunPendingStarts. Destruction invalidates an object at once but keeps its memory until
 * CompactLists, so code still on the stack can hold raw pointers. Constructing an Engine makes it
 * current and its destructor restores the previous one, so nested engines must end in reverse
 * order.
 */
#include "platform/scene/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/physics/physics_world.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/reflection.h"
#include "platform/scene/resources.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/key_value_store.h"

namespace nl {

namespace {
// Each engine remembers the one it replaced here in previous_, which makes a chain of nested
// engines.
Engine* gCurrent = nullptr;

// The values index phaseLists_, phaseAdds_ and iteratingPhase_, so they must stay dense and start
// at 0.
enum Phase { kFixed = 0, kUpdate = 1, kLate = 2, kPreRender = 3 };

bool RunsBefore(const Component* a, const Component* b);

// The environment variable wins whenever it is set and not empty, without a check that the folder
// exists. An empty value counts as unset.
std::filesystem::path FindAssetsFolder() {
    if (const char* env = std::getenv("NITROLAP_ASSETS"); env && *env) return env;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Walks up from the executable's folder and stops before the root. For /opt/game/bin/run
        // it tries /opt/game/bin, /opt/game and /opt, and at each level prefers assets to
        // share/nitrolap/assets.
        for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
            if (std::filesystem::is_directory(dir / "assets" / "resources", ec)) return dir / "assets";
            if (std::filesystem::is_directory(dir / "share" / "nitrolap" / "assets", ec))
                return dir / "share" / "nitrolap" / "assets";
        }
    }
    // The path fixed at build time is used when the walk finds nothing or the link to the
    // executable cannot be read.
    return NITROLAP_SOURCE_ASSETS;
}
}  // namespace

// The current engine, clock, random source and store are set before the subsystems are built,
// because those receive this engine while it is still under construction. Settings and resources
// both need assetsFolder_, so it is settled before them.
Engine::Engine(EngineConfig config) : config_(std::move(config)) {
    previous_ = gCurrent;
    gCurrent = this;
    previousTime_ = &Time::Current();
    Time::SetCurrent(&time_);
    random_.Seed(config_.seed);
    previousRandom_ = &Random::Current();
    Random::SetCurrent(&random_);
    if (config_.store) {
        store_ = config_.store;
    } else {
        ownStore_ = std::make_unique<MemoryStore>();
        store_ = ownStore_.get();
    }
    previousStore_ = &Store::Current();
    Store::SetCurrent(store_);
    assetsFolder_ = config_.assetsFolder.empty() ? FindAssetsFolder() : config_.assetsFolder;
    settings_ = ProjectSettings::Load(assetsFolder_ / "project_settings.json");
    resources_ = std::make_unique<Resources>(*this, assetsFolder_ / "resources");
    sceneManager_ = std::make_unique<SceneManager>(*this);
    physics_ = CreateBulletWorld(*this);

    // Both first scenes count as loaded from the start, so objects made in them are active at
    // once. A staging scene has to go through ActivateScene first.
    auto untitled = std::make_unique<Scene>();
    untitled->name = "Untitled";
    untitled->loaded_ = true;
    activeScene_ = untitled.get();
    scenes_.push_back(std::move(untitled));
    auto persistent = std::make_unique<Scene>();
    persistent->name = "DontDestroyOnLoad";
    persistent->loaded_ = true;
    persistentScene_ = persistent.get();
    scenes_.push_back(std::move(persistent));
}

Engine::~Engine() {
    // The game quits: every live object gets its disable and destroy calls, then everything goes.
    for (Scene* scene : {activeScene_, persistentScene_}) {
        // Iterates over a copy, because DestroyNow takes each root out of the scene's own list.
        auto roots = scene->roots_;
        for (GameObject* root : roots) DestroyNow(root, true);
    }
    // Routine frames are destroyed while the objects they may refer to are still in memory, so
    // this comes before the objects are freed.
    for (auto& r : routines_) r->finished = true;
    SweepRoutines();
    invokes_.clear();
    newInvokes_.clear();
    freedComponents_.clear();
    for (GameObject* go : freedObjects_) FreeObject(go);
    freedObjects_.clear();
    physics_.reset();    // before the components whose Bullet objects it may still hold
    resources_.reset();  // templates are objects too; they go before the table
    objects_.clear();
    owned_.clear();
    Store::SetCurrent(previousStore_ == store_ ? nullptr : previousStore_);
    Random::SetCurrent(previousRandom_ == &random_ ? nullptr : previousRandom_);
    Time::SetCurrent(previousTime_ == &time_ ? nullptr : previousTime_);
    gCurrent = previous_;
}

// Returns a reference, so it has no way to report that there is no engine and ends the process
// instead. Callers that can do without one use TryCurrent and test for null.
Engine& Engine::Current() {
    if (!gCurrent) {
        std::fputs("nitrolap: no engine is running (create an nl::Engine first)\n", stderr);
        std::abort();
    }
    return *gCurrent;
}

Engine* Engine::TryCurrent() { return gCurrent; }

KeyValueStore& Engine::store() { return *store_; }

// Null installs a plain PhysicsWorld, which lets RunFrame call Step without a test.
void Engine::SetPhysics(std::unique_ptr<PhysicsWorld> world) {
    physics_ = world ? std::move(world) : std::make_unique<PhysicsWorld>();
}

// A service that was never added is ignored. Call this outside BeginFrame and Render, since
// RunFrame is walking the same vector then.
void Engine::RemoveService(EngineService* service) {
    services_.erase(std::remove(services_.begin(), services_.end(), service), services_.end());
}

// ---- objects ------------------------------------------------------------------------------------------

GameObject* Engine::NewObject(std::string name, Scene* scene) {
    // The new object has nothing but its Transform and is in no parent's or scene's list yet; the
    // caller must link it.
    auto go = std::unique_ptr<GameObject>(new GameObject());
    go->name = std::move(name);
    go->engine_ = this;
    go->scene_ = scene;
    auto transform = std::make_unique<Transform>();
    transform->gameObject_ = go.get();
    transform->sequence_ = ++nextSequence_;
    // Marked as awoken so that Awaken does not call Awake on the Transform.
    transform->awoken_ = true;
    go->transform_ = transform.get();
    go->components_.push_back(std::move(transform));
    // The slot is the object's index in objects_, so it is read before the push: with 5 objects in
    // the table the new one gets slot 5. FreeObject keeps it up to date.
    go->slot_ = objects_.size();
    GameObject* raw = go.get();
    objects_.push_back(std::move(go));
    ++liveObjects_;
    return raw;
}

// A null scene means the active one. In a scene that is not loaded the object stays inactive until
// ActivateScene reaches it.
GameObject* Engine::CreateGameObject(std::string name, Scene* scene) {
    if (!scene) scene = activeScene_;
    GameObject* go = NewObject(std::move(name), scene);
    scene->roots_.push_back(go);
    go->activeInHierarchy_ = scene->loaded_;
    return go;
}

// Gives null for an abstract type, and the existing component when a second one is not allowed. On
// an active object Awake and OnEnable run before this returns, so values the caller sets
// afterwards come too late for them, though normally in time for Start.
Component* Engine::AddComponent(GameObject* object, const TypeInfo& type) {
    if (!type.factory) {
        Log::Error("cannot add a " + type.name + " to \"" + object->name + "\": it is an abstract type");
        return nullptr;
    }
    if (&type == &Transform::StaticType()) {
        Log::Error("\"" + object->name + "\" already has its Transform");
        return object->transform_;
    }
    if (!type.allowMultiple) {
        if (Component* existing = object->GetComponent(type)) {
            Log::Warning("\"" + object->name + "\" already has a " + type.name + "; only one is allowed");
            return existing;
        }
    }
    auto c = type.factory();
    c->gameObject_ = object;
    c->sequence_ = ++nextSequence_;
    Component* raw = c.get();
    object->components_.push_back(std::move(c));
    // Otherwise the component sleeps until OnActiveChanged or ActivateScene collects it.
    if (object->scene_ && object->scene_->loaded_ && object->activeInHierarchy_) {
        std::vector<Component*> batch{raw};
        Awaken(batch);
    }
    return raw;
}

// Only queues the object, which stays alive until ProcessDestroyQueue runs near the end of the
// frame. A negative delay is treated like zero.
void Engine::Destroy(Object* object, float delay) {
    if (!object || object->destroyed()) return;
    if (delay > 0) {
        // The due time is in scaled time, so it does not come closer while timeScale is 0. A delay
        // of 2 asked for at time 10.5 falls due in the first frame whose time reaches 12.5. The
        // Ref lets the entry notice that its target went earlier.
        delayed_.push_back({Ref<Object>(object), static_cast<double>(time_.time) + delay});
        return;
    }
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        if (go->isTemplate()) {
            Log::Error("refusing to destroy the template \"" + go->name + "\"; destroy its copies instead");
            return;
        }
        // The flag keeps repeated requests from queueing the object twice.
        if (!go->destroyQueued_) {
            go->destroyQueued_ = true;
            destroyQueue_.push_back(go);
        }
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("a Transform cannot be destroyed on its own; destroy \"" + c->name() + "\" instead");
            return;
        }
        if (!c->destroyQueued_) {
            c->destroyQueued_ = true;
            componentDestroyQueue_.push_back(c);
        }
    }
}

// Runs the disable and destroy callbacks before it returns, and unlike Destroy does not turn
// templates away. The memory still waits for CompactLists.
void Engine::DestroyImmediate(Object* object) {
    if (!object || object->destroyed()) return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        DestroyNow(go, true);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("a Transform cannot be destroyed on its own; destroy \"" + c->name() + "\" instead");
            return;
        }
        DestroyComponentNow(c);
    }
}

void Engine::ProcessDestroyQueue() {
    for (size_t i = 0; i < delayed_.size();) {
        if (!delayed_[i].target) {
            delayed_.erase(delayed_.begin() + static_cast<long>(i));
        } else if (time_.time >= delayed_[i].at) {
            Object* target = delayed_[i].target.get();
            // The index stays put because the next entry slides into this place. Destroy with no
            // delay only queues, so no callback can change delayed_ during this loop.
            delayed_.erase(delayed_.begin() + static_cast<long>(i));
            Destroy(target, 0);
        } else {
            ++i;
        }
    }
    // OnDestroy may destroy more; keep going until nothing is left.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        // The queue is moved out first because OnDestroy can add to it; additions are handled in
        // the next round. Single components go before whole objects.
        auto components = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (Component* c : components)
            if (!c->destroyed()) DestroyComponentNow(c);
        auto objects = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (GameObject* go : objects)
            if (!go->destroyed()) DestroyNow(go, true);
    }
}

namespace {
// Lists a parent before its children, which is the order in which DestroyNow calls them.
void CollectSubtree(GameObject* go, std::vector<GameObject*>& out) {
    out.push_back(go);
    for (Transform* child : go->transform()->children()) CollectSubtree(child->gameObject(), out);
}

void EraseFrom(std::vector<Component*>& list, const Component* c) {
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
}
}  // namespace

// Works in separate passes over the subtree: mark, disable and stop routines, call OnDestroy,
// unlink the root, then invalidate. All OnDisable calls of the subtree therefore come before its
// first OnDestroy.
void Engine::DestroyNow(GameObject* root, bool detach) {
    // OnDisable and OnDestroy may destroy (at once) what is already going; that must not call them again.
    if (root->destroying_) return;
    std::vector<GameObject*> subtree;
    CollectSubtree(root, subtree);
    // The whole subtree is marked before the first callback, so a parent's OnDisable that destroys
    // a child at once finds it marked and returns.
    for (GameObject* go : subtree) {
        go->destroying_ = true;
        for (auto& c : go->components_) c->destroying_ = true;
    }
    for (GameObject* go : subtree) {
        go->destroyQueued_ = true;
        for (auto& c : go->components_)
            if (!c->destroyed() && c->enableCalled_) DisableComponent(c.get());
        for (auto& c : go->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) StopRoutines(b);
    }
    // Only components that have woken in a loaded scene get OnDestroy, so a discarded staging
    // scene goes silently.
    for (GameObject* go : subtree)
        for (auto& c : go->components_)
            if (!c->destroyed() && c->awoken_ && go->scene_ && go->scene_->loaded_) c->OnDestroy();
    if (detach) {
        Transform* t = root->transform_;
        if (t->parent_) {
            auto& siblings = t->parent_->children_;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), t), siblings.end());
            t->parent_ = nullptr;
        } else if (root->scene_) {
            auto& roots = root->scene_->roots_;
            roots.erase(std::remove(roots.begin(), roots.end(), root), roots.end());
        }
    }
    for (GameObject* go : subtree) {
        // A callback above may have destroyed part of the subtree at once; it is already counted and queued.
        if (go->destroyed()) continue;
        for (auto& c : go->components_) {
            if (c->destroyed()) continue;
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                // Entries become null instead of being erased, because RunPhase may be walking
                // this list by index. The lists of additions are not walked while callbacks run,
                // so erasing there is fine.
                for (auto& list : phaseLists_) std::replace(list.begin(), list.end(), b, static_cast<Behaviour*>(nullptr));
                for (auto& list : phaseAdds_) list.erase(std::remove(list.begin(), list.end(), b), list.end());
                CancelInvokes(b, {}, true);
            }
            EraseFrom(pendingStarts_, c.get());
            c->Invalidate();
        }
        go->activeInHierarchy_ = false;
        go->Invalidate();
        --liveObjects_;
        // Only the count drops now; the object itself is released by CompactLists or the engine's
        // destructor.
        freedObjects_.push_back(go);
    }
}

// Takes the same steps as DestroyNow for a single component, while its object lives on.
void Engine::DestroyComponentNow(Component* c) {
    if (c->destroying_) return;  // asked again from its own callbacks, or its object is going already
    c->destroying_ = true;
    if (c->enableCalled_) DisableComponent(c);
    auto* b = dynamic_cast<Behaviour*>(c);
    if (b) StopRoutines(b);
    GameObject* go = c->gameObject_;
    if (c->awoken_ && go->scene_ && go->scene_->loaded_) c->OnDestroy();
    if (b) {
        for (auto& list : phaseLists_) std::replace(list.begin(), list.end(), b, static_cast<Behaviour*>(nullptr));
        for (auto& list : phaseAdds_) list.erase(std::remove(list.begin(), list.end(), b), list.end());
        CancelInvokes(b, {}, true);
    }
    EraseFrom(pendingStarts_, c);
    c->Invalidate();
    auto& comps = go->components_;
    for (auto it = comps.begin(); it != comps.end(); ++it) {
        if (it->get() == c) {
            // Ownership moves to freedComponents_, so the pointer stays readable for callers until
            // CompactLists.
            freedComponents_.push_back(std::move(*it));
            comps.erase(it);
            break;
        }
    }
}

void Engine::FreeObject(GameObject* go) {
    // Components may still be read by callbacks of this frame; they go with their object.
    size_t slot = go->slot_;
    // Swaps the last object into the gap so that removal does not shift the table. Freeing slot 1
    // of 5 moves the object in slot 4 to slot 1 and corrects its slot_. An object that the table
    // does not hold at its slot is left alone.
    if (slot < objects_.size() && objects_[slot].get() == go) {
        if (slot != objects_.size() - 1) {
            std::swap(objects_[slot], objects_.back());
            objects_[slot]->slot_ = slot;
        }
        objects_.pop_back();
    }
}

// Does not remove the child from an earlier parent or from a scene's roots, so the child must be
// unlinked when it comes here. Activation is left to the caller too.
void Engine::LinkChild(Transform* parent, Transform* child) {
    child->parent_ = parent;
    parent->children_.push_back(child);
    child->MarkDirty();
}

// Changes only the scene pointers; moving the root between the scenes' lists is the caller's job.
void Engine::SetSceneRecursive(GameObject* object, Scene* scene) {
    object->scene_ = scene;
    for (Transform* child : object->transform_->children_) SetSceneRecursive(child->gameObject(), scene);
}

// First half of a copy: creates all objects and components and records each original with its copy
// in ctx.remap, but leaves the component fields alone. CloneDormant copies those once the map
// covers the whole hierarchy.
GameObject* Engine::CloneHierarchy(const GameObject* original, Scene* scene, CopyContext& ctx,
                                   std::vector<std::pair<const Component*, Component*>>& pairs) {
    GameObject* go = NewObject(original->name, scene);
    go->tag = original->tag;
    go->layer_ = original->layer_;
    go->activeSelf_ = original->activeSelf_;
    Transform* t = go->transform_;
    const Transform* ot = original->transform_;
    t->localPosition_ = ot->localPosition_;
    t->localRotation_ = ot->localRotation_;
    t->localScale_ = ot->localScale_;
    ctx.remap[original] = go;
    ctx.remap[ot] = t;
    for (const auto& oc : original->components_) {
        // The Transform was already made by NewObject and filled in above, so it must not be
        // created again.
        if (oc.get() == ot || oc->destroyed()) continue;
        const TypeInfo& type = oc->GetType();
        // A type that cannot be created is left out of the copy and gets no entry in the map.
        if (!type.factory) continue;
        auto c = type.factory();
        c->gameObject_ = go;
        c->sequence_ = ++nextSequence_;
        c->enabled_ = oc->enabled_;
        ctx.remap[oc.get()] = c.get();
        pairs.emplace_back(oc.get(), c.get());
        go->components_.push_back(std::move(c));
    }
    for (const Transform* child : ot->children_) {
        if (child->gameObject()->destroyed()) continue;
        GameObject* copy = CloneHierarchy(child->gameObject(), scene, ctx, pairs);
        LinkChild(t, copy->transform_);
    }
    return go;
}

// Makes a linked copy on which no Awake or OnEnable has run. The caller wakes it with
// OnActiveChanged once it is set up. Only the root's name gets the suffix, and without a parent
// the root joins the scene's list.
GameObject* Engine::CloneDormant(const GameObject* original, Scene* scene, Transform* parent, bool cloneName) {
    CopyContext ctx;
    std::vector<std::pair<const Component*, Component*>> pairs;
    GameObject* root = CloneHierarchy(original, scene, ctx, pairs);
    if (cloneName) root->name += "(Clone)";
    for (auto& [src, dst] : pairs) {
        const auto& fields = src->GetType().fields;
        CopyFields(fields, static_cast<Component*>(dst), static_cast<const Component*>(src), ctx);
    }
    if (parent) {
        LinkChild(parent, root->transform_);
    } else if (scene) {
        scene->roots_.push_back(root);
    }
    return root;
}

// The copy joins its parent's scene, or the active scene when there is no parent or the parent has
// none. Its Awake and OnEnable calls run before this returns if it ends up active.
GameObject* Engine::Instantiate(const GameObject* original, Transform* parent) {
    if (!original || original->destroyed()) {
        Log::Error("cannot copy an object that does not exist");
        return nullptr;
    }
    Scene* scene = parent ? parent->gameObject()->scene_ : activeScene_;
    if (!scene) scene = activeScene_;
    GameObject* copy = CloneDormant(original, scene, parent, true);
    OnActiveChanged(copy);
    return copy;
}

GameObject* Engine::Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                                Transform* parent) {
    if (!original || original->destroyed()) {
        Log::Error("cannot copy an object that does not exist");
        return nullptr;
    }
    Scene* scene = parent ? parent->gameObject()->scene_ : activeScene_;
    if (!scene) scene = activeScene_;
    GameObject* copy = CloneDormant(original, scene, parent, true);
    // Placed after linking to the parent but before waking, so Awake and OnEnable already see the
    // final position.
    copy->transform_->SetPositionAndRotation(position, rotation);
    OnActiveChanged(copy);
    return copy;
}

// Moves the whole hierarchy, since a child cannot stay in another scene than its root.
// ActivateScene does not destroy the persistent scene's objects.
void Engine::DontDestroyOnLoad(GameObject* object) {
    if (!object || object->destroyed() || object->isTemplate()) return;
    GameObject* root = object->transform_->root()->gameObject();
    if (root != object)
        Log::Warning("\"" + object->name + "\" is kept on load with its whole hierarchy from \"" + root->name + "\"");
    if (root->scene_ == persistentScene_) return;
    auto& roots = root->scene_->roots_;
    roots.erase(std::remove(roots.begin(), roots.end(), root), roots.end());
    persistentScene_->roots_.push_back(root);
    SetSceneRecursive(root, persistentScene_);
    root->dontDestroyOnLoad_ = true;
}

// ---- activation ---------------------------------------------------------------------------------------

namespace {
// Has no tie-break on purpose of the stable sort in Awaken, which then keeps the order of
// collection for equal execution orders.
bool RunsBefore(const Component* a, const Component* b) {
    int oa = a->GetType().executionOrder, ob = b->GetType().executionOrder;
    return oa < ob;
}
}  // namespace

// Picks components that never woke, even disabled ones, and enabled ones still owed an OnEnable. A
// disabled component thus gets Awake but not OnEnable.
void Engine::CollectForActivation(GameObject* object, std::vector<Component*>& batch) {
    for (auto& c : object->components_)
        if (!c->destroyed() && (!c->awoken_ || (c->enabled_ && !c->enableCalled_))) batch.push_back(c.get());
}

void Engine::Awaken(std::vector<Component*>& batch) {
    // Within one activation, types with a lower execution order wake first; otherwise hierarchy order.
    std::stable_sort(batch.begin(), batch.end(), RunsBefore);
    // Held as Refs because one callback may destroy components later in the batch. Awake and
    // OnEnable run back to back for each component, so the OnEnable of one can come before the
    // Awake of the next.
    std::vector<Ref<Component>> refs(batch.begin(), batch.end());
    for (auto& ref : refs) {
        Component* c = ref.get();
        if (!c || !c->gameObject_->activeInHierarchy_) continue;
        if (!c->awoken_) {
            // Set before the call, so an activation triggered from inside Awake does not wake the
            // component twice.
            c->awoken_ = true;
            if (auto* b = dynamic_cast<Behaviour*>(c)) RegisterBehaviour(b);
            c->Awake();
            // Awake may have destroyed the component or deactivated its object, and OnEnable must
            // not follow then.
            if (!ref || !c->gameObject_->activeInHierarchy_) continue;
        }
        if (c->enabled_ && !c->enableCalled_) EnableComponent(c);
    }
}

void Engine::EnableComponent(Component* c) {
    // Set before the callback, so a component that disables itself in OnEnable is seen as enabled
    // and gets its OnDisable.
    c->enableCalled_ = true;
    c->OnEnable();
    if (!c->destroyed() && c->GetType().isBehaviour && !c->started_) QueueStart(c);
}

void Engine::DisableComponent(Component* c) {
    c->enableCalled_ = false;
    c->OnDisable();
}

void Engine::QueueStart(Component* c) {
    // Start happens once in a component's life, and the pending flag keeps quick disabling and
    // enabling from queueing it twice.
    if (c->startPending_ || c->started_) return;
    c->startPending_ = true;
    pendingStarts_.push_back(c);
}

// Settles the active flags of the subtree first and calls back afterwards, so callbacks see a
// consistent hierarchy. Objects going inactive are handled before any wake.
void Engine::OnActiveChanged(GameObject* root) {
    std::vector<Component*> batch;
    std::vector<GameObject*> deactivated;
    std::function<void(GameObject*)> visit = [&](GameObject* go) {
        bool live = go->scene_ && go->scene_->loaded_;
        Transform* parent = go->transform_->parent_;
        // A root has no parent to follow, so the loaded state of its scene stands in for one.
        bool parentActive = parent ? parent->gameObject()->activeInHierarchy_ : live;
        bool now = live && go->activeSelf_ && parentActive;
        // An object can be flagged active already and still hold components that were not woken or
        // enabled; those must not be missed by the early return below.
        bool pending = now && std::any_of(go->components_.begin(), go->components_.end(), [](auto& c) {
                           return !c->destroyed() && (!c->awoken_ || (c->enabled_ && !c->enableCalled_));
                       });
        if (now == go->activeInHierarchy_ && !pending) return;  // nothing below can change either
        go->activeInHierarchy_ = now;
        if (now) CollectForActivation(go, batch);
        else deactivated.push_back(go);
        for (Transform* child : go->transform_->children_) visit(child->gameObject());
    };
    visit(root);
    // Deactivating ends the routines for good; activating the object again does not bring them
    // back.
    for (GameObject* go : deactivated) {
        for (auto& c : go->components_)
            if (!c->destroyed() && c->enableCalled_) DisableComponent(c.get());
        for (auto& c : go->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) StopRoutines(b);
    }
    if (!batch.empty()) Awaken(batch);
}

// On an inactive object the flag simply waits for the next activation. Disabling a component here
// does not stop its routines, unlike deactivating its object.
void Engine::OnEnabledChanged(Component* c) {
    GameObject* go = c->gameObject_;
    if (!go->scene_ || !go->scene_->loaded_ || !go->activeInHierarchy_ || c->destroyed()) return;
    if (c->enabled_ && !c->enableCalled_) {
        std::vector<Component*> batch{c};
        Awaken(batch);
    } else if (!c->enabled_ && c->enableCalled_) {
        DisableComponent(c);
    }
}

void Engine::OnParentChanged(Transform* t, Transform* oldParent) {
    (void)oldParent;
    // A move calls OnEnable or OnDisable only where the new parent changes whether something is
    // active.
    OnActiveChanged(t->gameObject());
}

// ---- scenes -------------------------------------------------------------------------------------------

Scene* Engine::CreateStagingScene(std::string name) {
    // The scene is not marked loaded, so objects built in it stay asleep until ActivateScene;
    // DiscardStagingScene is the other way out.
    auto scene = std::make_unique<Scene>();
    scene->name = std::move(name);
    Scene* raw = scene.get();
    scenes_.push_back(std::move(scene));
    return raw;
}

void Engine::DiscardStagingScene(Scene* staged) {
    auto roots = staged->roots_;
    for (GameObject* root : roots) DestroyNow(root, true);
    for (auto it = scenes_.begin(); it != scenes_.end(); ++it) {
        if (it->get() == staged) {
            // The scene is kept until CompactLists because its destroyed objects still point to
            // it.
            retiredScenes_.push_back(std::move(*it));
            scenes_.erase(it);
            break;
        }
    }
}

// The old scene's objects get their last callbacks while it is still the active scene. Only then
// does the staged one become active and loaded, and its objects wake.
void Engine::ActivateScene(Scene* staged) {
    Scene* old = activeScene_;
    auto roots = old->roots_;
    for (GameObject* root : roots) DestroyNow(root, true);
    for (auto it = scenes_.begin(); it != scenes_.end(); ++it) {
        if (it->get() == old) {
            retiredScenes_.push_back(std::move(*it));
            scenes_.erase(it);
            break;
        }
    }
    activeScene_ = staged;
    staged->loaded_ = true;
    time_.levelLoadTime = time_.time;
    // Every object of the scene wakes as one batch, so execution order holds across the whole scene.
    std::vector<Component*> batch;
    // Sets the active flags down the tree before Awaken, which skips objects without them.
    // Branches under an inactive object are left for a later OnActiveChanged.
    std::function<void(GameObject*)> visit = [&](GameObject* go) {
        Transform* parent = go->transform_->parent_;
        go->activeInHierarchy_ = go->activeSelf_ && (!parent || parent->gameObject()->activeInHierarchy_);
        if (!go->activeInHierarchy_) return;
        CollectForActivation(go, batch);
        for (Transform* child : go->transform_->children_) visit(child->gameObject());
    };
    for (GameObject* root : staged->roots_) visit(root);
    Awaken(batch);
}

// Goes depth first through the active scene, then the persistent one, until the visitor returns
// false. The visitor must not add, remove or move objects, because the lists are walked in place.
void Engine::ForEachObject(const std::function<bool(GameObject*)>& visit, bool includeInactive) const {
    std::function<bool(GameObject*)> walk = [&](GameObject* go) {
        // Returning true leaves out this branch but lets the search go on with its siblings.
        if (!includeInactive && !go->activeInHierarchy_) return true;
        if (!visit(go)) return false;
        for (Transform* child : go->transform_->children_)
            if (!walk(child->gameObject())) return false;
        return true;
    };
    for (Scene* scene : {activeScene_, persistentScene_})
        for (GameObject* root : scene->roots_)
            if (!walk(root)) return;
}

// ---- the frame ----------------------------------------------------------------------------------------

void Engine::RegisterBehaviour(Behaviour* b) {
    // Additions wait in phaseAdds_ until the next run of their phase, so a behaviour woken during
    // Update does not shift the list being walked.
    const TypeInfo& type = b->GetType();
    if (type.hasFixedUpdate) phaseAdds_[kFixed].push_back(b);
    if (type.hasUpdate) phaseAdds_[kUpdate].push_back(b);
    if (type.hasLateUpdate) phaseAdds_[kLate].push_back(b);
    if (type.hasPreRender) phaseAdds_[kPreRender].push_back(b);
}

namespace {
// The instance id settles ties, which gives equal execution orders a fixed sequence from frame to
// frame.
bool PhaseOrder(const Behaviour* a, const Behaviour* b) {
    int oa = a->GetType().executionOrder, ob = b->GetType().executionOrder;
    if (oa != ob) return oa < ob;
    return a->instanceId() < b->instanceId();
}
}  // namespace

void Engine::RunPhase(int phase) {
    auto& list = phaseLists_[phase];
    if (!phaseAdds_[phase].empty()) {
        // Nulls left by destroyed behaviours must go before the insertions, as PhaseOrder reads
        // through the pointers.
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
        for (Behaviour* b : phaseAdds_[phase]) list.insert(std::upper_bound(list.begin(), list.end(), b, PhaseOrder), b);
        phaseAdds_[phase].clear();
    }
    iteratingPhase_[phase] = true;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        // Tested right before each call, so a behaviour that was destroyed, disabled or
        // deactivated by an earlier one in this walk is skipped.
        if (!b || !b->started_ || !b->enabled_ || !b->gameObject_->activeInHierarchy_) continue;
        switch (phase) {
            case kFixed: b->FixedUpdate(); break;
            case kUpdate: b->Update(); break;
            case kLate: b->LateUpdate(); break;
            default: b->PreRender(); break;
        }
    }
    iteratingPhase_[phase] = false;
}

void Engine::RunPendingStarts() {
    // A Start may wake other components, whose own Starts are then run in another round before
    // this returns.
    while (!pendingStarts_.empty()) {
        auto batch = std::move(pendingStarts_);
        pendingStarts_.clear();
        std::stable_sort(batch.begin(), batch.end(), [](const Component* a, const Component* b) {
            int oa = a->GetType().executionOrder, ob = b->GetType().executionOrder;
            if (oa != ob) return oa < ob;
            return a->sequence_ < b->sequence_;
        });
        std::vector<Ref<Component>> refs(batch.begin(), batch.end());
        for (auto& ref : refs) {
            Component* c = ref.get();
            if (!c) continue;
            // Cleared before the checks, so a component skipped here because it is inactive can be
            // queued again by its next OnEnable.
            c->startPending_ = false;
            if (c->started_ || !c->isActiveAndEnabled()) continue;
            c->started_ = true;
            // The cast holds because EnableComponent queues only types flagged isBehaviour.
            static_cast<Behaviour*>(c)->Start();
        }
    }
}

void Engine::RunFrame(float unscaledDeltaTime) {
    if (inFrame_) {
        Log::Error("RunFrame called from inside a frame; ignored");
        return;
    }
    inFrame_ = true;
    // A negative step is taken as zero, so time does not run backwards.
    float udt = std::max(0.0f, unscaledDeltaTime);
    time_.unscaledDeltaTime = udt;
    time_.unscaledTime += udt;
    time_.realtimeSinceStartup += udt;
    // The cap applies before scaling and only to scaled time. With 0.5 s passed, a maximum of 0.1
    // and a timeScale of 2, deltaTime is 0.2 while unscaledTime moves by the full 0.5.
    float dt = std::min(udt, time_.maximumDeltaTime) * time_.timeScale;
    time_.deltaTime = dt;
    time_.time += dt;
    ++time_.frameCount;

    for (EngineService* s : services_) s->BeginFrame();
    // Comes before the fixed steps, so components woken since the last frame have had Start when
    // the phases begin.
    RunPendingStarts();

    // Frame time is saved up and spent in whole steps. With a step of 0.02 and 0.05 saved, two
    // steps run and 0.01 is carried to the next frame; a short frame may run none.
    fixedAccumulator_ += dt;
    const float step = time_.fixedDeltaTime;
    // A hair of tolerance so a frame of exactly one step is not lost to rounding.
    while (step > 0 && fixedAccumulator_ >= step - 1e-6f) {
        fixedAccumulator_ -= step;
        time_.inFixedStep = true;
        time_.fixedTime += step;
        RunPhase(kFixed);
        physics_->Step(step);
        time_.inFixedStep = false;
        // Components woken by FixedUpdate or physics get Start before the next fixed step.
        RunPendingStarts();
    }
    // The tolerance can leave a tiny debt: 0.0199995 spent on a 0.02 step leaves -0.0000005, which
    // is dropped here.
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

    RunPhase(kUpdate);
    ResumeRoutines();
    RunInvokes();
    RunPhase(kLate);
    for (EngineService* s : services_) s->Render();

    // Queued objects go before the scene manager acts, so their callbacks still run in the scene
    // they belonged to.
    ProcessDestroyQueue();
    sceneManager_->Update();
    // Moved out so that work added by these callbacks waits for the next frame. inFrame_ is
    // cleared before they run, so RunFrame does not reject a call from them.
    auto endOfFrame = std::move(endOfFrame_);
    endOfFrame_.clear();
    inFrame_ = false;
    for (auto& fn : endOfFrame) fn();
    // Takes care of what the end-of-frame callbacks queued. The sweep and the release of memory
    // come last because no callbacks of this frame remain.
    ProcessDestroyQueue();
    SweepRoutines();
    CompactLists();
}

// RunFrame does not run this phase itself; it happens once for each call made here.
void Engine::RunPreRender() { RunPhase(kPreRender); }

// Releases what was destroyed, so raw pointers kept past this point are no longer valid. It must
// not run while a phase is walking its list, since erasing the nulls shifts the entries.
void Engine::CompactLists() {
    for (GameObject* go : freedObjects_) FreeObject(go);
    freedObjects_.clear();
    freedComponents_.clear();
    retiredScenes_.clear();
    for (auto& list : phaseLists_) list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
}

// ---- routines -----------------------------------------------------------------------------------------

CoroutineHandle Engine::StartRoutine(Behaviour* owner, Coroutine routine) {
    // The routine runs at once up to its first wait, before this returns. An empty routine or an
    // inactive owner gives the empty handle.
    if (!routine.valid()) return {};
    if (!owner || owner->destroyed() || !owner->gameObject_->activeInHierarchy_) {
        Log::Warning("cannot start a routine on \"" + (owner ? owner->name() : std::string("?")) +
                     "\": the object is inactive");
        return {};
    }
    auto r = std::make_unique<Routine>();
    r->id = ++nextRoutineId_;
    r->owner = owner;
    // The record takes over the coroutine frame here, and SweepRoutines destroys it.
    r->root = routine.Release();
    r->leaf = r->root;
    // The record lives on the heap, so this pointer stays good when routines_ grows. Nested
    // routines pick it up in Coroutine::await_suspend.
    r->root.promise().routine = r.get();
    Routine* raw = r.get();
    routines_.push_back(std::move(r));
    ResumeRoutine(*raw);
    return {raw->id};
}

void Engine::ResumeRoutine(Routine& r) {
    // A routine may start another from its own body, so the outer one is put back afterwards.
    Routine* outer = runningRoutine_;
    runningRoutine_ = &r;
    // Cleared before resuming; the next wait records its own kind through SuspendRoutine.
    r.wait = WaitKind::None;
    r.running = true;
    // Resumes the innermost routine, since the ones around it are suspended until it ends.
    r.leaf.resume();
    r.running = false;
    runningRoutine_ = outer;
    if (r.root.done()) r.finished = true;
}

// Only marks the routine, because it may be stopping itself while its frame is running;
// SweepRoutines frees it later. The owner must match as well as the id.
void Engine::StopRoutine(Behaviour* owner, CoroutineHandle handle) {
    for (auto& r : routines_)
        if (r->id == handle.id && r->owner == owner) r->finished = true;
}

void Engine::StopRoutines(Behaviour* owner) {
    for (auto& r : routines_)
        if (r->owner == owner) r->finished = true;
}

void Engine::ResumeRoutines() {
    const size_t n = routines_.size();  // routines started now wait for the next frame
    for (size_t i = 0; i < n; ++i) {
        Routine& r = *routines_[i];
        if (r.finished || r.running) continue;
        bool due = false;
        switch (r.wait) {
            // A routine suspended in frame 7 is due from frame 8 on, even if it was suspended by
            // Update just before this pass.
            case WaitKind::NextFrame: due = time_.frameCount > r.suspendedFrame; break;
            // Timed waits have no frame test, so a wait of 0 seconds begun in Update is over in
            // the same frame.
            case WaitKind::ScaledSeconds: due = time_.time >= r.resumeAt; break;
            case WaitKind::RealSeconds: due = time_.unscaledTime >= r.resumeAt; break;
            case WaitKind::Until: due = time_.frameCount > r.suspendedFrame && (!r.until || r.until()); break;
            case WaitKind::None: break;
        }
        // Tested again because the condition of a WaitUntil may itself have stopped the routine.
        if (due && !r.finished) ResumeRoutine(r);
    }
}

void Engine::SweepRoutines() {
    // A routine that is still running is kept for a later sweep, as its frame cannot be destroyed
    // under it.
    for (size_t i = 0; i < routines_.size();) {
        Routine& r = *routines_[i];
        if (r.finished && !r.running) {
            // Destroying the root frame destroys the nested routines it awaits.
            if (r.root) r.root.destroy();
            routines_.erase(routines_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

namespace detail {
void SuspendRoutine(Coroutine::Handle leaf, WaitKind kind, double seconds, std::function<bool()> until) {
    Routine* r = leaf.promise().routine;
    // A coroutine without a record was not started through the engine, so there is nothing to
    // schedule its return with.
    if (!r) return;
    Engine& engine = Engine::Current();
    r->leaf = leaf;
    r->wait = kind;
    r->suspendedFrame = engine.time().frameCount;
    r->until = std::move(until);
    // Waiting 1.5 s at scaled time 4 sets resumeAt to 5.5. Scaled waits stand still while
    // timeScale is 0, whereas real-time waits go on.
    if (kind == WaitKind::ScaledSeconds) r->resumeAt = engine.time().time + seconds;
    if (kind == WaitKind::RealSeconds) r->resumeAt = engine.time().unscaledTime + seconds;
}
}  // namespace detail

std::coroutine_handle<> Coroutine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    auto& p = h.promise();
    // When a nested routine ends, control passes straight to the one awaiting it, within the same
    // resume. The leaf is set back first, so the parent's next wait is resumed in the right place.
    if (p.continuation) {
        if (p.routine) p.routine->leaf = Coroutine::Handle::from_address(p.continuation.address());
        return p.continuation;
    }
    // A root routine has nobody to continue, so control returns to ResumeRoutine, which then finds
    // it done.
    return std::noop_coroutine();
}

void Coroutine::promise_type::unhandled_exception() {
    try {
        // Rethrowing is how the handlers get at the current exception. The routine then ends as
        // usual, so a parent awaiting it carries on as if it had finished.
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("a routine stopped with an error: ") + e.what());
    } catch (...) {
        Log::Error("a routine stopped with an unknown error");
    }
}

std::coroutine_handle<> Coroutine::await_suspend(Handle parent) noexcept {
    // Links the nested routine to its parent and the shared record, then starts it at once, so
    // awaiting costs no frame. The handle is not empty here because await_ready skips the
    // suspension when it is.
    auto& p = handle_.promise();
    p.routine = parent.promise().routine;
    p.continuation = parent;
    if (p.routine) p.routine->leaf = handle_;
    return handle_;
}

// ---- invocations --------------------------------------------------------------------------------------

void Engine::AddInvoke(Behaviour* owner, std::string name, std::function<void()> fn, float delay, float period) {
    // A negative delay counts as zero. The period decides the repeats: below zero runs once, zero
    // runs once a frame, above zero repeats at that interval.
    Invocation inv{owner, std::move(name), std::move(fn), time_.time + std::max(0.0f, delay), period};
    (runningInvokes_ ? newInvokes_ : invokes_).push_back(std::move(inv));
}

// Entries are only marked, since RunInvokes may be walking them. When all is set the name does not
// matter.
void Engine::CancelInvokes(Behaviour* owner, std::string_view name, bool all) {
    for (auto* list : {&invokes_, &newInvokes_})
        for (auto& inv : *list)
            if (inv.owner == owner && (all || inv.name == name)) inv.dead = true;
}

// Skips entries marked dead, so a cancelled invocation stops counting at once, before it is
// erased.
bool Engine::HasInvoke(const Behaviour* owner, std::string_view name, bool any) const {
    for (auto* list : {&invokes_, &newInvokes_})
        for (auto& inv : *list)
            if (!inv.dead && inv.owner == owner && (any || inv.name == name)) return true;
    return false;
}

void Engine::RunInvokes() {
    // While this is set AddInvoke uses the second list, so the entries walked here neither move
    // nor grow in number.
    runningInvokes_ = true;
    const size_t n = invokes_.size();
    for (size_t i = 0; i < n; ++i) {
        // A call may cancel others or itself; always re-read the entry through the vector.
        for (int calls = 0; !invokes_[i].dead && time_.time >= invokes_[i].next; ++calls) {
            if (invokes_[i].owner->destroyed()) {
                invokes_[i].dead = true;
                break;
            }
            auto fn = invokes_[i].fn;  // the call may add invocations; keep our own copy
            // The next time is set before the call, so the call sees its own entry already
            // updated. A positive period catches up: with period 0.1, next at 1.0 and the time at
            // 1.25, it runs for 1.0, 1.1 and 1.2 and is next due at 1.3.
            if (invokes_[i].period < 0) invokes_[i].dead = true;
            else if (invokes_[i].period == 0) invokes_[i].next = time_.time + 1e-9;
            else invokes_[i].next += invokes_[i].period;
            fn();
            // One-off and per-frame entries run once in a pass. A repeating one stops after 1001
            // calls and goes on catching up in the next frame.
            if (invokes_[i].period <= 0 || calls >= 1000) break;
        }
    }
    runningInvokes_ = false;
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](const Invocation& i) { return i.dead; }),
                   invokes_.end());
    // New invocations join after the walk, so they are first looked at in the next frame. Ones
    // cancelled in the meantime are dropped.
    for (auto& inv : newInvokes_)
        if (!inv.dead) invokes_.push_back(std::move(inv));
    newInvokes_.clear();
}

}  // namespace nl
