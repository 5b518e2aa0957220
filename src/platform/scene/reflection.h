// Serialized fields, declared once per component type:
//
//   static void Reflect(nl::TypeBuilder<Foo>& t) {
//       t.Field("speed", &Foo::speed).Field("target", &Foo::target);
//   }
//
// Field types: bool, integers, float, double, std::string, the math types, enums declared with NL_ENUM,
// Ref<GameObject>, Ref<Transform>, Ref<any component>, TemplateRef, TextAssetRef, std::vector of any of
// these, and plain records that have their own `static void Reflect(nl::RecordBuilder<R>&)`.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/math.h"
#include "platform/scene/asset_ref.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/scene/type_info.h"

namespace nl {

using Json = nlohmann::json;

class GameObject;
class Transform;
class Engine;

// What reading a field needs: where errors go, and how references inside the file are resolved once every
// object of the file exists.
class ReadContext {
public:
    virtual ~ReadContext() = default;
    // Records the first error; later ones are ignored so the message names the root cause.
    void Fail(const std::string& jsonPath, const std::string& message);
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    // A reference by id to an object of the file; `assign` receives the object once all exist, or
    // nullptr with a message for a missing id.
    virtual void DeferReference(const std::string& id, const std::string& jsonPath,
                                std::function<bool(GameObject*, std::string&)> assign) = 0;
    virtual Engine& engine() = 0;

private:
    std::string error_;
};

// Copying fields from an original to its clone: references into the copied hierarchy are remapped.
struct CopyContext {
    std::unordered_map<const Object*, Object*> remap;
    template <class T>
    T* Map(T* original) const {
        if (!original) return nullptr;
        auto it = remap.find(original);
        return it == remap.end() ? original : static_cast<T*>(it->second);
    }
};

// Writing fields (debug dumps and saved scenes): objects of the written set get ids, others are named.
class WriteContext {
public:
    virtual ~WriteContext() = default;
    virtual Json ReferenceTo(const GameObject* object) = 0;
};

struct FieldCodec {
    virtual ~FieldCodec() = default;
    virtual std::string typeName() const = 0;
    virtual void Read(void* value, const Json& j, ReadContext& ctx, const std::string& path) const = 0;
    virtual Json Write(const void* value, WriteContext& ctx) const = 0;
    virtual void Copy(void* dst, const void* src, const CopyContext& ctx) const = 0;
};

template <class T, class Enable = void>
struct FieldTraits;  // specialised below for every supported field type

template <class T>
const FieldCodec& CodecFor();

// ---- enums ----------------------------------------------------------------------------------------

struct EnumTable {
    std::vector<std::pair<int64_t, std::string>> entries;
    // names: the stringified list "A, B = 2, C" as written in NL_ENUM; values in the same order.
    static EnumTable Make(std::string_view names, const std::vector<int64_t>& values);
    const std::string* NameOf(int64_t v) const;
    const int64_t* ValueOf(std::string_view name) const;
    std::string Names() const;  // "A, B, C" for messages
};

template <class E>
struct EnumInfo;  // specialise with NL_ENUM

// NL_ENUM(RaceManager::RaceType, Circuit, LapKnockout, TimeTrial) — inside namespace nl.
#define NL_ENUM(E, ...)                                                                        \
    template <>                                                                                \
    struct EnumInfo<E> {                                                                       \
        static const ::nl::EnumTable& Table() {                                                \
            using enum E;                                                                      \
            static const ::nl::EnumTable table = [] {                                          \
                std::initializer_list<E> values{__VA_ARGS__};                                  \
                std::vector<int64_t> ints;                                                     \
                for (E v : values) ints.push_back(static_cast<int64_t>(v));                    \
                return ::nl::EnumTable::Make(#__VA_ARGS__, ints);                              \
            }();                                                                               \
            return table;                                                                      \
        }                                                                                      \
    };

// ---- records ----------------------------------------------------------------------------------------

template <class R>
class RecordBuilder {
public:
    explicit RecordBuilder(std::vector<FieldInfo>& fields) : fields_(fields) {}
    template <class F>
    RecordBuilder& Field(std::string name, F R::*member) {
        fields_.push_back({std::move(name), &CodecFor<F>(),
                           [member](void* o) -> void* { return &(static_cast<R*>(o)->*member); }});
        return *this;
    }

private:
    std::vector<FieldInfo>& fields_;
};

template <class T>
concept ReflectedRecord = requires(RecordBuilder<T>& b) { T::Reflect(b); } && !std::is_base_of_v<Component, T>;

template <class C>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}
    template <class F, class Owner>
    TypeBuilder& Field(std::string name, F Owner::*member) {
        static_assert(std::is_base_of_v<Owner, C>);
        info_.fields.push_back({std::move(name), &CodecFor<F>(), [member](void* o) -> void* {
                                    return &(static_cast<Owner*>(static_cast<C*>(static_cast<Component*>(o)))->*member);
                                }});
        return *this;
    }
    // An operation callable by name from scene controls. Arguments: none, int, float, bool or string.
    template <class Owner, class... A>
    TypeBuilder& Method(std::string name, void (Owner::*fn)(A...)) {
        static_assert(sizeof...(A) <= 1, "scene controls pass at most one argument");
        MethodInfo m;
        m.name = std::move(name);
        if constexpr (sizeof...(A) == 0) {
            m.invoke = [fn](Component* c, const Json&) { (static_cast<Owner*>(static_cast<C*>(c))->*fn)(); };
        } else {
            using Arg = std::decay_t<std::tuple_element_t<0, std::tuple<A...>>>;
            if constexpr (std::is_same_v<Arg, bool>) m.arg = MethodInfo::Arg::Bool;
            else if constexpr (std::is_integral_v<Arg>) m.arg = MethodInfo::Arg::Int;
            else if constexpr (std::is_floating_point_v<Arg>) m.arg = MethodInfo::Arg::Float;
            else if constexpr (std::is_same_v<Arg, std::string>) m.arg = MethodInfo::Arg::String;
            else static_assert(sizeof(Arg) == 0, "unsupported argument type for a scene control");
            m.invoke = [fn](Component* c, const Json& v) {
                Arg a{};
                if constexpr (std::is_same_v<Arg, bool>) a = v.is_boolean() ? v.get<bool>() : false;
                else if constexpr (std::is_arithmetic_v<Arg>) a = v.is_number() ? v.get<Arg>() : Arg{};
                else a = v.is_string() ? v.get<std::string>() : std::string();
                (static_cast<Owner*>(static_cast<C*>(c))->*fn)(a);
            };
        }
        info_.methods.push_back(std::move(m));
        return *this;
    }
    TypeBuilder& AllowMultiple(bool v) {
        info_.allowMultiple = v;
        return *this;
    }

private:
    TypeInfo& info_;
};

// Reads, writes and copies every field of a component or record.
void ReadFields(const std::vector<FieldInfo>& fields, void* instance, const Json& j, ReadContext& ctx,
                const std::string& path, std::string_view what);
Json WriteFields(const std::vector<FieldInfo>& fields, const void* instance, WriteContext& ctx);
void CopyFields(const std::vector<FieldInfo>& fields, void* dst, const void* src, const CopyContext& ctx);

// ---- type registration ------------------------------------------------------------------------------

template <class T>
const TypeInfo* BuildTypeInfo(const char* name, int order, bool abstractType) {
    auto* info = new TypeInfo;  // lives for the whole process, like the type itself
    info->name = name;
    info->base = &T::Super::StaticType();
    info->executionOrder = order;
    if constexpr (!std::is_abstract_v<T>) {
        if (!abstractType) info->factory = [] { return std::unique_ptr<Component>(new T()); };
    }
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        info->isBehaviour = true;
        info->hasStart = !std::is_same_v<decltype(&T::Start), void (Behaviour::*)()>;
        info->hasUpdate = !std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>;
        info->hasFixedUpdate = !std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>;
        info->hasLateUpdate = !std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>;
        info->hasPreRender = !std::is_same_v<decltype(&T::PreRender), void (Behaviour::*)()>;
    }
    if constexpr (requires(TypeBuilder<T>& b) { T::Reflect(b); }) {
        TypeBuilder<T> builder(*info);
        T::Reflect(builder);
    }
    // The base's fields follow the type's own.
    for (const auto& f : info->base->fields)
        if (!info->FindField(f.name)) info->fields.push_back(f);
    for (const auto& m : info->base->methods)
        if (!info->FindMethod(m.name)) info->methods.push_back(m);
    info->allowMultiple = info->allowMultiple && info->base->allowMultiple;
    TypeRegistry::Get().Add(*info);
    return info;
}

}  // namespace nl

#include "platform/scene/field_traits.h"
