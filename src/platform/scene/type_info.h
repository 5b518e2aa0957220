// Run-time description of component types: name, base, factory, execution order, which lifecycle hooks a
// type actually has, and its serialized fields. Declared once per component; scenes, templates, copies and
// debug dumps are all driven by it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace nl {

class Component;
struct FieldCodec;

struct FieldInfo {
    std::string name;
    const FieldCodec* codec = nullptr;
    // Address of the field inside an instance (a Component for component types, the record for records).
    std::function<void*(void*)> address;
};

// An operation that scene controls can call by name (a button's click calls "PauseRace").
struct MethodInfo {
    enum class Arg { None, Int, Float, Bool, String };
    std::string name;
    Arg arg = Arg::None;
    // The argument arrives as JSON-like text-free value: int, float, bool or string in `value`.
    std::function<void(Component*, const nlohmann::json& value)> invoke;
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::function<std::unique_ptr<Component>()> factory;  // empty for abstract types
    int executionOrder = 0;
    bool hasStart = false, hasUpdate = false, hasFixedUpdate = false, hasLateUpdate = false, hasPreRender = false;
    bool isBehaviour = false;
    bool allowMultiple = true;
    std::vector<FieldInfo> fields;  // own fields first, then the base's (filled by registration)
    std::vector<MethodInfo> methods;  // own first, then the base's

    const MethodInfo* FindMethod(std::string_view methodName) const {
        for (const auto& m : methods)
            if (m.name == methodName) return &m;
        return nullptr;
    }

    bool IsA(const TypeInfo& other) const {
        for (const TypeInfo* t = this; t; t = t->base)
            if (t == &other) return true;
        return false;
    }
    const FieldInfo* FindField(std::string_view fieldName) const {
        for (const auto& f : fields)
            if (f.name == fieldName) return &f;
        return nullptr;
    }
};

// Every registered component type by name, for scene files.
class TypeRegistry {
public:
    static TypeRegistry& Get();
    void Add(const TypeInfo& type);
    const TypeInfo* Find(std::string_view name) const;
    std::vector<const TypeInfo*> All() const;

private:
    std::vector<const TypeInfo*> types_;
};

}  // namespace nl
