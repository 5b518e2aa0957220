/*
 * Builds game objects from JSON scenes and templates, and writes object trees back out as JSON.
 * Reading has two phases: Build creates objects and components and queues their field blocks, then
 * ReadAllFields fills the fields and finally settles references by id, once the ids are all known.
 * A scene is read by calling BeginScene, then Step until done, then Finish, which lets the caller
 * spread the work; ReadTemplate runs both phases in one call. The reader keeps pointers into the
 * JSON document, so the document must stay alive and unchanged until reading ends. The first
 * failure stops the work, and its message carries the file label and the JSON path.
 */
#include "platform/scene/scene_file.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/scene/engine.h"
#include "platform/scene/project_settings.h"
#include "platform/scene/reflection.h"
#include "platform/scene/resources.h"

namespace nl {

// `out` is assigned only when the whole text parses, so a failure leaves the caller's value as it
// was. An empty file counts as invalid JSON.
bool ReadJsonFile(const std::filesystem::path& file, Json& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    try {
        out = Json::parse(buffer.str());
    } catch (const Json::exception& e) {  // a syntax error, or a number too large to hold
        error = file.string() + ": not valid JSON (" + e.what() + ")";
        return false;
    }
    return true;
}

namespace {
// Build refuses a key that is not listed here, so a misspelt one is reported instead of ignored. A
// new object key has to be added here as well as read in Build.
const char* kObjectKeys[] = {"id", "name", "tag", "layer", "active", "position", "rotation", "scale",
                             "components", "children", "template", "overrides"};
// Objects are built one level of children per call, and so are copied, woken and destroyed: a file
// nested thousands deep would run out of stack (and its JSON paths alone grow with the square of the
// depth). The game's own scenes and templates are a few levels deep.
constexpr int kMaxObjectDepth = 64;

// The templates whose instances are being built on this thread, outermost first. A template that
// instances itself, directly or through others, would otherwise be read again inside itself until the
// stack runs out; the chain lives only while the outermost one is read.
thread_local std::vector<std::string> templatesBeingBuilt;
}

struct SceneFileReader::Impl final : ReadContext {
    Engine& eng;
    std::string label;
    // Null while a template is read; objects without a parent then go to `roots` instead of the
    // scene.
    Scene* scene = nullptr;
    // Points into the caller's document, as do the `fields` pointers queued below.
    const Json* entries = nullptr;
    size_t nextEntry = 0;
    // The objects DestroyBuilt has to remove; it stays empty when a scene is read.
    std::vector<GameObject*> roots;
    std::map<std::string, GameObject*> ids;
    struct PendingFields {
        // Held as a Ref because the fields are read later, and ReadAllFields must be able to tell
        // that the component has gone by then.
        Ref<Component> component;
        const Json* fields;
        std::string path;
    };
    std::vector<PendingFields> pendingFields;
    struct PendingRef {
        std::string id, path;
        std::function<bool(GameObject*, std::string&)> assign;
    };
    std::vector<PendingRef> pendingRefs;

    Impl(Engine& e, std::string l) : eng(e), label(std::move(l)) {}

    Engine& engine() override { return eng; }
    // Only queues the request, since the object named may come later in the file. The path is kept
    // so that a bad id is reported at the field that holds it.
    void DeferReference(const std::string& id, const std::string& path,
                        std::function<bool(GameObject*, std::string&)> assign) override {
        pendingRefs.push_back({id, path, std::move(assign)});
    }

    // Strings and integers share one set of keys, so 7 and "7" are the same id and count as a
    // duplicate. An empty string, a fraction or another kind leaves the key empty and is refused.
    // Having no id is fine; the object just cannot be referred to.
    bool ReadId(const Json& entry, const std::string& path, GameObject* go) {
        if (!entry.contains("id")) return true;
        const Json& id = entry["id"];
        std::string key;
        if (id.is_string()) key = id.get<std::string>();
        else if (id.is_number_integer()) key = id.dump();
        if (key.empty()) {
            Fail(path + "/id", "expected a non-empty string or an integer, got " + detail::JsonKind(id));
            return false;
        }
        if (!ids.emplace(key, go).second) {
            Fail(path + "/id", "the id \"" + key + "\" is used twice in this file");
            return false;
        }
        return true;
    }

    // A missing key leaves the object's present value, so an instance of a template keeps the
    // position, rotation or scale it was cloned with.
    bool ReadTransform(const Json& entry, const std::string& path, Transform* t) {
        Vector3 v;
        if (entry.contains("position")) {
            FieldTraits<Vector3>::Read(v, entry["position"], *this, path + "/position");
            t->SetLocalPosition(v);
        }
        if (entry.contains("rotation")) {
            Quaternion q;
            FieldTraits<Quaternion>::Read(q, entry["rotation"], *this, path + "/rotation");
            t->SetLocalRotation(q);
        }
        if (entry.contains("scale")) {
            // `v` may still hold the position read above, so it is reset before it receives the
            // scale.
            v = Vector3::one;
            FieldTraits<Vector3>::Read(v, entry["scale"], *this, path + "/scale");
            t->SetLocalScale(v);
        }
        return !failed();
    }

    // Creates one object entry and everything below it; fields wait until every object exists.
    GameObject* Build(const Json& entry, const std::string& path, Transform* parent, Scene* target,
                      int depth = 1) {
        // The top object has depth 1, so 64 levels are accepted and the 65th is refused before
        // anything is created for it.
        if (depth > kMaxObjectDepth) {
            Fail(path, "objects are nested more than " + std::to_string(kMaxObjectDepth) +
                           " deep (children of children...)");
            return nullptr;
        }
        if (!entry.is_object()) {
            Fail(path, "expected an object, got " + detail::JsonKind(entry));
            return nullptr;
        }
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            bool known = false;
            for (const char* k : kObjectKeys) known = known || it.key() == k;
            if (!known) {
                Fail(detail::ChildPath(path, it.key()), "unknown key \"" + it.key() + "\" for an object");
                return nullptr;
            }
        }
        // A missing key counts as success and leaves `out` alone, which is how an instance keeps
        // the name and tag copied from its template.
        auto stringKey = [&](const char* key, std::string& out) {
            if (!entry.contains(key)) return true;
            if (!entry[key].is_string()) {
                Fail(path + "/" + key, "expected a string, got " + detail::JsonKind(entry[key]));
                return false;
            }
            out = entry[key].get<std::string>();
            return true;
        };

        GameObject* go = nullptr;
        if (entry.contains("template")) {
            if (entry.contains("components") || entry.contains("children")) {
                Fail(path, "an instance of a template cannot list components or children");
                return nullptr;
            }
            std::string templatePath, error;
            if (!stringKey("template", templatePath)) return nullptr;
            auto& chain = templatesBeingBuilt;
            // Must come before the load, as a template's root is not cached until its whole tree
            // is built. If a scene instances A, A holds B and B holds A, the chain is A, B when A
            // turns up again, and the message reads "A" -> "B" -> "A".
            if (std::find(chain.begin(), chain.end(), templatePath) != chain.end()) {
                std::string loop;
                for (const std::string& t : chain) loop += "\"" + t + "\" -> ";
                Fail(path + "/template", "the template \"" + templatePath + "\" contains itself (" + loop +
                                             "\"" + templatePath + "\")");
                return nullptr;
            }
            // On the chain only during the load, so two sibling instances of one template are not
            // mistaken for a loop.
            chain.push_back(templatePath);
            GameObject* original = eng.resources().LoadTemplate(templatePath, &error);
            chain.pop_back();
            if (!original) {
                Fail(path + "/template", error);
                return nullptr;
            }
            go = eng.CloneDormant(original, target, nullptr, false);
            // CloneDormant put it among the roots; move it under its parent.
            if (target) {
                // An instance without a parent is added to the roots again below, so leaving it
                // here would list it twice.
                auto& r = target->roots_;
                r.erase(std::remove(r.begin(), r.end(), go), r.end());
            }
            if (entry.contains("overrides") && !ReadOverrides(entry["overrides"], path + "/overrides", go))
                return nullptr;
        } else if (entry.contains("overrides")) {
            Fail(path + "/overrides", "only an instance of a template can override fields");
            return nullptr;
        } else {
            go = eng.NewObject("GameObject", target);
        }
        // Linking comes before the remaining keys are read, so an object whose name, layer or
        // components turn out bad already hangs from a parent, the scene or `roots`, and a failed
        // template can be cleaned up from its root.
        if (parent) eng.LinkChild(parent, go->transform_);
        else if (target) target->roots_.push_back(go);
        else roots.push_back(go);

        if (!stringKey("name", go->name) || !stringKey("tag", go->tag)) return nullptr;
        if (entry.contains("layer")) {
            const Json& l = entry["layer"];
            // The range is tested as 64 bits before narrowing to int, so a number too large for
            // int cannot wrap into 0..31. A huge unsigned value turns negative and is refused too.
            if (l.is_number_integer() && l.get<int64_t>() >= 0 && l.get<int64_t>() <= 31) {
                go->layer_ = l.get<int>();
            } else if (l.is_string() && eng.settings().NameToLayer(l.get<std::string>()) >= 0) {
                go->layer_ = eng.settings().NameToLayer(l.get<std::string>());
            } else {
                Fail(path + "/layer", "expected a layer number 0..31 or a layer name of the project, got " +
                                          detail::JsonKind(l));
                return nullptr;
            }
        }
        if (entry.contains("active")) {
            if (!entry["active"].is_boolean()) {
                Fail(path + "/active", "expected true or false, got " + detail::JsonKind(entry["active"]));
                return nullptr;
            }
            go->activeSelf_ = entry["active"].get<bool>();
        }
        // For an instance of a template, this registers the instance's top object only. The ids
        // inside the template's own file belong to another reader, so references here cannot name
        // them.
        if (!ReadId(entry, path, go) || !ReadTransform(entry, path, go->transform_)) return nullptr;

        if (entry.contains("components")) {
            const Json& comps = entry["components"];
            if (!comps.is_array()) {
                Fail(path + "/components", "expected a list, got " + detail::JsonKind(comps));
                return nullptr;
            }
            for (size_t i = 0; i < comps.size(); ++i) {
                if (!BuildComponent(comps[i], detail::ChildPath(path + "/components", i), go)) return nullptr;
            }
        }
        if (entry.contains("children")) {
            const Json& kids = entry["children"];
            if (!kids.is_array()) {
                Fail(path + "/children", "expected a list, got " + detail::JsonKind(kids));
                return nullptr;
            }
            // `target` is handed down so that new objects are created for the right scene, though
            // children are linked to their parent and not to the scene's roots.
            for (size_t i = 0; i < kids.size(); ++i)
                if (!Build(kids[i], detail::ChildPath(path + "/children", i), go->transform_, target, depth + 1))
                    return nullptr;
        }
        return go;
    }

    // [{"object": "Cameras/Player Camera", "type": "Camera", "fields": {...}}, ...]: fields of components
    // inside a template instance, read like this file's own fields (references name this file's ids).
    // "object" is a path of child names below the instance; empty or missing means the instance itself.
    bool ReadOverrides(const Json& list, const std::string& path, GameObject* instance) {
        // The component to override is looked up at once in the finished clone, while its values
        // wait in pendingFields with the others.
        if (!list.is_array()) {
            Fail(path, "expected a list, got " + detail::JsonKind(list));
            return false;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            const Json& o = list[i];
            const std::string at = detail::ChildPath(path, i);
            if (!o.is_object() || !o.contains("type") || !o["type"].is_string() || !o.contains("fields")) {
                Fail(at, "expected {\"object\": \"<child path>\", \"type\": \"<component type>\", "
                         "\"fields\": {...}}, got " + detail::JsonKind(o));
                return false;
            }
            for (auto it = o.begin(); it != o.end(); ++it) {
                if (it.key() != "object" && it.key() != "type" && it.key() != "fields") {
                    Fail(detail::ChildPath(at, it.key()), "unknown key \"" + it.key() + "\" for an override");
                    return false;
                }
            }
            GameObject* holder = instance;
            if (o.contains("object")) {
                if (!o["object"].is_string()) {
                    Fail(at + "/object", "expected a child path, got " + detail::JsonKind(o["object"]));
                    return false;
                }
                const std::string& childPath = o["object"].get_ref<const std::string&>();
                if (!childPath.empty()) {
                    Transform* t = instance->transform()->Find(childPath);
                    if (!t) {
                        Fail(at + "/object", "the template has no object \"" + childPath + "\"");
                        return false;
                    }
                    holder = t->gameObject();
                }
            }
            const std::string& typeName = o["type"].get_ref<const std::string&>();
            Component* target = nullptr;
            // The name must match the component's exact type, so naming a base type finds nothing.
            // There is no break: with several components of the type, the last one is taken.
            for (const auto& c : holder->components())
                if (c->GetType().name == typeName) target = c.get();
            if (!target) {
                Fail(at + "/type", "the object \"" + holder->name + "\" has no " + typeName);
                return false;
            }
            // Queued rather than read now, so an override can refer to objects that appear later
            // in this file.
            pendingFields.push_back({target, &o["fields"], at + "/fields"});
        }
        return true;
    }

    // Checks the entry, adds the component and queues its fields. Components are added in file
    // order, and their fields are later read in the order they were queued.
    bool BuildComponent(const Json& c, const std::string& path, GameObject* go) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            Fail(path, "expected {\"type\": \"<component type>\", ...}, got " + detail::JsonKind(c));
            return false;
        }
        for (auto it = c.begin(); it != c.end(); ++it) {
            if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields") {
                Fail(detail::ChildPath(path, it.key()), "unknown key \"" + it.key() + "\" for a component");
                return false;
            }
        }
        const std::string& typeName = c["type"].get_ref<const std::string&>();
        // Refused because `position`, `rotation` and `scale` already set the object's transform.
        if (typeName == "Transform") {
            Fail(path + "/type", "the Transform is given by the object's position, rotation and scale");
            return false;
        }
        const TypeInfo* type = TypeRegistry::Get().Find(typeName);
        // A registered type without a factory, such as an abstract one, cannot be created and is
        // reported like an unknown name.
        if (!type || !type->factory) {
            Fail(path + "/type", "unknown component type \"" + typeName + "\"");
            return false;
        }
        Component* comp = eng.AddComponent(go, *type);
        if (!comp) {
            Fail(path + "/type", "a " + typeName + " cannot be added here");
            return false;
        }
        if (c.contains("enabled")) {
            if (!c["enabled"].is_boolean()) {
                Fail(path + "/enabled", "expected true or false, got " + detail::JsonKind(c["enabled"]));
                return false;
            }
            comp->enabled_ = c["enabled"].get<bool>();
        }
        if (c.contains("fields")) pendingFields.push_back({comp, &c["fields"], path + "/fields"});
        return true;
    }

    // Runs in two passes. Reading the fields adds to pendingRefs through DeferReference, and only
    // when the fields are all read are those references looked up. Splitting it this way lets two
    // objects refer to each other whichever comes first in the file.
    bool ReadAllFields() {
        for (auto& p : pendingFields) {
            Component* comp = p.component.get();
            if (!comp) continue;
            // The pointer has to enter void* as a Component*, because the accessors made by
            // TypeBuilder::Field cast it back to exactly that before going down to the concrete
            // type. A pointer to the derived type could have another address.
            ReadFields(comp->GetType().fields, static_cast<Component*>(comp), *p.fields, *this, p.path,
                       comp->GetType().name);
            if (failed()) return false;
        }
        // An `assign` must not queue further references: that would grow pendingRefs while this
        // loop walks it and could invalidate its iterators.
        for (auto& r : pendingRefs) {
            auto it = ids.find(r.id);
            if (it == ids.end()) {
                Fail(r.path, "the reference \"" + r.id + "\" names no object of this file");
                return false;
            }
            std::string error;
            // The id exists, but the field may still reject the object, and then supplies the
            // reason itself.
            if (!r.assign(it->second, error)) {
                Fail(r.path, error);
                return false;
            }
        }
        return true;
    }

    // Works from the roots, as children are destroyed along with their parent. Objects built into
    // a scene are not listed here and stay for the scene's owner to deal with.
    void DestroyBuilt() {
        for (GameObject* go : roots) eng.DestroyImmediate(go);
        roots.clear();
    }
};

SceneFileReader::SceneFileReader(Engine& engine, std::string fileLabel)
    : impl_(std::make_unique<Impl>(engine, std::move(fileLabel))) {}
SceneFileReader::~SceneFileReader() = default;

// Checks the outer shape and remembers where the entries are; no object is created yet. Unknown
// keys beside "objects" are refused, as they are inside objects.
bool SceneFileReader::BeginScene(const Json& doc, Scene* scene) {
    impl_->scene = scene;
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        error_ = impl_->label + ": /: expected a scene {\"objects\": [...]}";
        return false;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() != "objects") {
            error_ = impl_->label + ": /" + it.key() + ": unknown key \"" + it.key() + "\" for a scene";
            return false;
        }
    }
    impl_->entries = &doc["objects"];
    impl_->nextEntry = 0;
    return true;
}

// Needs a successful BeginScene, since `entries` is dereferenced unchecked. The limit counts
// top-level entries, each built with its whole subtree, so one call can create far more objects
// than maxObjects. With 5 entries and a limit of 2, three calls build 2, 2 and 1, and progress
// goes 0.4, 0.8, 1.
bool SceneFileReader::Step(size_t maxObjects) {
    const Json& entries = *impl_->entries;
    for (size_t n = 0; n < maxObjects && impl_->nextEntry < entries.size(); ++n) {
        // Moves on before building, so the counter has passed an entry even if that entry fails.
        size_t i = impl_->nextEntry++;
        if (!impl_->Build(entries[i], "/objects/" + std::to_string(i), nullptr, impl_->scene)) {
            error_ = impl_->label + ": " + impl_->error();
            return false;
        }
    }
    return true;
}

// False until BeginScene has succeeded, and true straight after it when the list is empty.
bool SceneFileReader::done() const { return impl_->entries && impl_->nextEntry >= impl_->entries->size(); }

float SceneFileReader::progress() const {
    // With nothing to build the answer is 1, which also avoids dividing by zero.
    if (!impl_->entries || impl_->entries->empty()) return 1.0f;
    return static_cast<float>(impl_->nextEntry) / static_cast<float>(impl_->entries->size());
}

// Call it once, after done() is true. Earlier, a reference to an entry not yet built would be
// reported as a missing id; a second call would read the fields again, since the queues are not
// emptied.
bool SceneFileReader::Finish() {
    if (!impl_->ReadAllFields()) {
        error_ = impl_->label + ": " + impl_->error();
        return false;
    }
    return true;
}

// `onRoot` gets the root when its tree exists but its fields are still unread. If the fields then
// fail, the root is destroyed and null is returned, so a caller that stored the pointer must drop
// it, as LoadTemplate does.
GameObject* SceneFileReader::ReadTemplate(const Json& doc, const std::function<void(GameObject*)>& onRoot) {
    if (!doc.is_object() || doc.size() != 1 || !doc.contains("object")) {
        error_ = impl_->label + ": /: expected a template {\"object\": {...}}";
        return nullptr;
    }
    const Json& entry = doc["object"];
    // The root must exist before its fields are read so templates can name each other.
    Impl& im = *impl_;
    GameObject* root = nullptr;
    if (entry.is_object()) {
        root = im.Build(entry, "/object", nullptr, nullptr);
        if (root && onRoot) onRoot(root);
    } else {
        im.Fail("/object", "expected an object, got " + detail::JsonKind(entry));
    }
    if (!root || !im.ReadAllFields()) {
        error_ = im.label + ": " + im.error();
        // Also covers a Build that failed halfway, because the root enters `roots` before its
        // later keys are read.
        im.DestroyBuilt();
        return nullptr;
    }
    return root;
}

// ---- writing ------------------------------------------------------------------------------------------

namespace {
class DumpContext final : public WriteContext {
public:
    explicit DumpContext(const GameObject* root) : root_(root) {}
    // An object below the dumped root is written by instance id, the same text WriteTree puts in
    // its "id". One outside has no entry in the output to point to, so only its name is given.
    // `object` must not be null.
    Json ReferenceTo(const GameObject* object) override {
        if (object->transform()->IsChildOf(root_->transform())) return Json{{"ref", std::to_string(object->instanceId())}};
        return Json{{"external", object->name}};
    }

private:
    const GameObject* root_;
};

Json WriteTree(const GameObject* go, DumpContext& ctx) {
    Json j;
    // Instance ids identify objects within this output; they are not the ids of the file the
    // object was read from.
    j["id"] = std::to_string(go->instanceId());
    j["name"] = go->name;
    j["tag"] = go->tag;
    j["layer"] = go->layer();
    j["active"] = go->activeSelf();
    const Transform* t = go->transform();
    j["position"] = {t->localPosition().x, t->localPosition().y, t->localPosition().z};
    Quaternion q = t->localRotation();
    // Written as the raw quaternion in the order x, y, z, w, not as angles.
    j["rotation"] = {q.x, q.y, q.z, q.w};
    j["scale"] = {t->localScale().x, t->localScale().y, t->localScale().z};
    // Starts as an explicit array because a default Json is null: an object without other
    // components must give [] for the reader's list check. The same goes for the children below.
    Json comps = Json::array();
    for (const auto& c : go->components()) {
        // The Transform is among the components but is already written as position, rotation and
        // scale, and BuildComponent would refuse it as an entry.
        if (c.get() == t || c->destroyed()) continue;
        Json cj;
        cj["type"] = c->GetType().name;
        cj["enabled"] = c->enabled();
        // Passed as a Component* for the same reason as in ReadAllFields: the field accessors
        // expect that exact pointer type.
        cj["fields"] = WriteFields(c->GetType().fields, static_cast<const Component*>(c.get()), ctx);
        comps.push_back(std::move(cj));
    }
    j["components"] = std::move(comps);
    Json kids = Json::array();
    for (const Transform* child : t->children()) kids.push_back(WriteTree(child->gameObject(), ctx));
    j["children"] = std::move(kids);
    return j;
}
}  // namespace

// Returns a single object entry, the part that sits under "object" in a template, not a complete
// template or scene document.
Json WriteObjectJson(const GameObject* object) {
    DumpContext ctx(object);
    return WriteTree(object, ctx);
}

// Indents by two spaces. Names and string fields must be valid UTF-8, as the JSON library's dump
// throws on other bytes.
std::string DumpObject(const GameObject* object) { return WriteObjectJson(object).dump(2); }

}  // namespace nl
