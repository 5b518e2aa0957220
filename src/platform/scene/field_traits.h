// How each field type reads from JSON, writes to JSON and copies into a clone. Included by reflection.h.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/scene/asset_ref.h"
#include "platform/scene/game_object.h"
#include "platform/scene/resources.h"

namespace nl {

namespace detail {
Resources& ResourcesOf(ReadContext& ctx);
std::string JsonKind(const Json& j);  // "a string", "an array of 2", ... for messages
std::string ChildPath(const std::string& path, std::string_view key);
std::string ChildPath(const std::string& path, size_t index);
bool ReadFloats(const Json& j, float* out, size_t minCount, size_t maxCount, ReadContext& ctx,
                const std::string& path, const char* what);
}  // namespace detail

// Bridges the untyped FieldCodec interface to the static functions of FieldTraits. The casts are
// unchecked, so the pointer handed in must address a real T; a codec paired with a field of
// another type would corrupt memory without any message.
template <class T>
struct CodecImpl final : FieldCodec {
    std::string typeName() const override { return FieldTraits<T>::Name(); }
    void Read(void* value, const Json& j, ReadContext& ctx, const std::string& path) const override {
        FieldTraits<T>::Read(*static_cast<T*>(value), j, ctx, path);
    }
    Json Write(const void* value, WriteContext& ctx) const override {
        return FieldTraits<T>::Write(*static_cast<const T*>(value), ctx);
    }
    void Copy(void* dst, const void* src, const CopyContext& ctx) const override {
        FieldTraits<T>::Copy(*static_cast<T*>(dst), *static_cast<const T*>(src), ctx);
    }
};

// One shared codec per type, built on first use and kept until the program ends, so callers may
// hold on to the reference. It has no state of its own, which lets fields of the same type share
// it.
template <class T>
const FieldCodec& CodecFor() {
    static const CodecImpl<T> codec;
    return codec;
}

// Plain values copy by assignment.
template <class T>
struct PlainCopy {
    // The context is ignored because these values hold no references into the hierarchy. A type
    // that does hold them needs its own Copy that goes through the map.
    static void Copy(T& dst, const T& src, const CopyContext&) { dst = src; }
};

template <>
struct FieldTraits<bool> : PlainCopy<bool> {
    static std::string Name() { return "bool"; }
    static void Read(bool& v, const Json& j, ReadContext& ctx, const std::string& path) {
        // Nothing is converted: 0, 1 and "true" are refused, and the field keeps its earlier
        // value.
        if (!j.is_boolean()) return ctx.Fail(path, "expected true or false, got " + detail::JsonKind(j));
        v = j.get<bool>();
    }
    static Json Write(bool v, WriteContext&) { return v; }
};

// Covers signed and unsigned integers of each width with one range check, so a number too big for
// the field is reported instead of wrapping. A number with a fraction part, even 2.0, is not an
// integer here.
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> : PlainCopy<T> {
    static std::string Name() { return "integer"; }
    static void Read(T& v, const Json& j, ReadContext& ctx, const std::string& path) {
        if (!j.is_number_integer()) return ctx.Fail(path, "expected an integer, got " + detail::JsonKind(j));
        // The two JSON integer forms are compared separately, so signed and unsigned values never
        // mix in a comparison. For an 8-bit unsigned field, 300 fails against 255 and -1 fails
        // against the minimum 0. In the signed form, negative numbers skip the upper bound: cast
        // to unsigned, -5 would become huge and be refused by a signed field that can hold it.
        bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max())
                                           : j.get<int64_t>() >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
                                                 (j.get<int64_t>() < 0 || static_cast<uint64_t>(j.get<int64_t>()) <=
                                                                              static_cast<uint64_t>(std::numeric_limits<T>::max()));
        if (!fits) return ctx.Fail(path, "integer " + j.dump() + " is out of range");
        // Reads through the same form that was checked, so the narrowing cast cannot change the
        // value.
        v = j.is_number_unsigned() ? static_cast<T>(j.get<uint64_t>()) : static_cast<T>(j.get<int64_t>());
    }
    static Json Write(T v, WriteContext&) { return v; }
};

// Whole numbers are accepted as well. The size check matters for float; a finite double can never
// exceed its own maximum, so double fields always pass it.
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> : PlainCopy<T> {
    static std::string Name() { return "number"; }
    static void Read(T& v, const Json& j, ReadContext& ctx, const std::string& path) {
        if (!j.is_number()) return ctx.Fail(path, "expected a number, got " + detail::JsonKind(j));
        // 1e308 fits a double but not a float: say so, rather than keep an infinity that some later
        // message calls "inf" (compared, not converted: a conversion out of range is undefined).
        if (const double d = j.get<double>();
            std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) {
            char most[32];
            std::snprintf(most, sizeof most, "%g", static_cast<double>(std::numeric_limits<T>::max()));
            return ctx.Fail(path, j.dump() + " is too large for this field (at most " + most + ")");
        }
        v = j.get<T>();
    }
    static Json Write(T v, WriteContext&) { return v; }
};

template <>
struct FieldTraits<std::string> : PlainCopy<std::string> {
    static std::string Name() { return "string"; }
    static void Read(std::string& v, const Json& j, ReadContext& ctx, const std::string& path) {
        if (!j.is_string()) return ctx.Fail(path, "expected a string, got " + detail::JsonKind(j));
        v = j.get<std::string>();
    }
    static Json Write(const std::string& v, WriteContext&) { return v; }
};

// The vector types and Rect share one pattern: the numbers go into a local array first, and the
// field is assigned only when ReadFloats succeeds, so a bad entry leaves the old value whole.
// Write emits the components in the order Read takes them.
template <>
struct FieldTraits<Vector2> : PlainCopy<Vector2> {
    static std::string Name() { return "Vector2"; }
    static void Read(Vector2& v, const Json& j, ReadContext& ctx, const std::string& path) {
        float f[2];
        if (detail::ReadFloats(j, f, 2, 2, ctx, path, "[x, y]")) v = Vector2(f[0], f[1]);
    }
    static Json Write(const Vector2& v, WriteContext&) { return Json::array({v.x, v.y}); }
};

template <>
struct FieldTraits<Vector3> : PlainCopy<Vector3> {
    static std::string Name() { return "Vector3"; }
    static void Read(Vector3& v, const Json& j, ReadContext& ctx, const std::string& path) {
        float f[3];
        if (detail::ReadFloats(j, f, 3, 3, ctx, path, "[x, y, z]")) v = Vector3(f[0], f[1], f[2]);
    }
    static Json Write(const Vector3& v, WriteContext&) { return Json::array({v.x, v.y, v.z}); }
};

template <>
struct FieldTraits<Vector4> : PlainCopy<Vector4> {
    static std::string Name() { return "Vector4"; }
    static void Read(Vector4& v, const Json& j, ReadContext& ctx, const std::string& path) {
        float f[4];
        if (detail::ReadFloats(j, f, 4, 4, ctx, path, "[x, y, z, w]")) v = Vector4(f[0], f[1], f[2], f[3]);
    }
    static Json Write(const Vector4& v, WriteContext&) { return Json::array({v.x, v.y, v.z, v.w}); }
};

// A viewport or area as [x, y, width, height].
template <>
struct FieldTraits<Rect> : PlainCopy<Rect> {
    static std::string Name() { return "Rect"; }
    static void Read(Rect& r, const Json& j, ReadContext& ctx, const std::string& path) {
        float f[4];
        if (detail::ReadFloats(j, f, 4, 4, ctx, path, "[x, y, width, height]")) r = Rect(f[0], f[1], f[2], f[3]);
    }
    static Json Write(const Rect& r, WriteContext&) { return Json::array({r.x, r.y, r.width, r.height}); }
};

// Three numbers are Euler angles in degrees, four are the quaternion itself.
template <>
struct FieldTraits<Quaternion> : PlainCopy<Quaternion> {
    static std::string Name() { return "Quaternion"; }
    static void Read(Quaternion& q, const Json& j, ReadContext& ctx, const std::string& path) {
        float f[4];
        if (!detail::ReadFloats(j, f, 3, 4, ctx, path, "Euler angles [x, y, z] or a quaternion [x, y, z, w]")) return;
        // The length of the list tells the two forms apart, and f[3] is used only when four
        // numbers were given.
        if (j.size() == 3) {
            q = Quaternion::Euler(f[0], f[1], f[2]);
        } else {
            Quaternion r{f[0], f[1], f[2], f[3]};
            float len2 = r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w;
            // Normalizing divides by the length, so a near-zero one must be stopped first. The
            // limit applies to the squared length: 1e-8 means a length of 0.0001. Other lengths
            // are fine: [0, 0, 0, 2] has a squared length of 4 and becomes [0, 0, 0, 1].
            if (len2 < 1e-8f) return ctx.Fail(path, "a rotation quaternion cannot be zero");
            q = Quaternion::Normalize(r);
        }
    }
    // Writes four numbers even if the file gave Euler angles, so a saved rotation reads back
    // without an angle conversion.
    static Json Write(const Quaternion& q, WriteContext&) { return Json::array({q.x, q.y, q.z, q.w}); }
};

// [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldTraits<Color> : PlainCopy<Color> {
    static std::string Name() { return "Color"; }
    static void Read(Color& c, const Json& j, ReadContext& ctx, const std::string& path);
    // Uses the four-number form even when the color was read from a "#" string or without alpha.
    static Json Write(const Color& c, WriteContext&) { return Json::array({c.r, c.g, c.b, c.a}); }
};

// Enums are read by name, so reordering or renumbering the enumerators does not change what a file
// means, while renaming one does.
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> : PlainCopy<E> {
    static std::string Name() { return "enum"; }
    static void Read(E& v, const Json& j, ReadContext& ctx, const std::string& path) {
        const EnumTable& table = EnumInfo<E>::Table();
        if (!j.is_string())
            return ctx.Fail(path, "expected one of the names " + table.Names() + ", got " + detail::JsonKind(j));
        // A pointer rather than a value, because 0 can be a valid enumerator; null alone means the
        // name is unknown.
        const int64_t* value = table.ValueOf(j.get_ref<const std::string&>());
        if (!value) {
            std::string message = "\"";
            message += j.get_ref<const std::string&>();
            message += "\" is not one of ";
            message += table.Names();
            return ctx.Fail(path, message);
        }
        v = static_cast<E>(*value);
    }
    static Json Write(E v, WriteContext&) {
        const std::string* name = EnumInfo<E>::Table().NameOf(static_cast<int64_t>(v));
        return name ? Json(*name) : Json(static_cast<int64_t>(v));
    }
};

namespace detail {
// Reference fields in a file: null or {"ref": "<object id>"}.
bool ReadReferenceId(const Json& j, std::string& id, ReadContext& ctx, const std::string& path);
}

// A reference is read in two steps: the id now, the object when the context resolves its deferred
// references. This lets a field name an object that comes later in the file. Until then the
// reference is empty.
template <class T>
struct FieldTraits<Ref<T>> {
    static std::string Name() { return "reference"; }
    static void Read(Ref<T>& r, const Json& j, ReadContext& ctx, const std::string& path) {
        std::string id;
        // Cleared first, so null, a malformed entry or an id that is never resolved leaves no old
        // target behind.
        r = nullptr;
        // An empty id with a true result stands for null, which is allowed here, unlike for the
        // target of an event call.
        if (!detail::ReadReferenceId(j, id, ctx, path) || id.empty()) return;
        // The callback writes through this address later, so the field must not move in between.
        // Lists therefore take their final size before their elements are read.
        Ref<T>* slot = &r;
        ctx.DeferReference(id, path, [slot, id](GameObject* object, std::string& error) {
            // Chosen at compile time, so GetComponent and StaticType are needed only for component
            // types other than Transform. The object and its transform are taken directly and
            // cannot fail; a component may be absent, which is reported through error.
            if constexpr (std::is_same_v<T, GameObject>) {
                *slot = object;
            } else if constexpr (std::is_same_v<T, Transform>) {
                *slot = object->transform();
            } else {
                T* c = object->GetComponent<T>();
                if (!c) {
                    error = "object \"" + id + "\" (" + object->name + ") has no " + T::StaticType().name;
                    return false;
                }
                *slot = c;
            }
            return true;
        });
    }
    static Json Write(const Ref<T>& r, WriteContext& ctx) {
        T* p = r.get();
        if (!p) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>) {
            return ctx.ReferenceTo(p);
        } else {
            // Writes the owning object's reference. The component type is not stored, since T
            // supplies it again on reading.
            return ctx.ReferenceTo(p->gameObject());
        }
    }
    // A plain assignment would leave a clone's field pointing into the original hierarchy.
    static void Copy(Ref<T>& dst, const Ref<T>& src, const CopyContext& ctx) { dst = ctx.Map(src.get()); }
};

// Assets by resource path: a string, or null for none.
template <class T>
struct FieldTraits<AssetRef<T>> {
    static std::string Name() { return "asset"; }
    static void Read(AssetRef<T>& r, const Json& j, ReadContext& ctx, const std::string& path) {
        r = {};
        if (j.is_null()) return;
        if (!j.is_string()) return ctx.Fail(path, "expected a resource path or null, got " + detail::JsonKind(j));
        // The path is kept before the load is tried. Unlike object references, assets are loaded
        // at once, so a bad path fails here, with the message from the loader and the path of the
        // field.
        r.path = j.get<std::string>();
        std::string error;
        T* asset = detail::ResourcesOf(ctx).template Load<T>(r.path, &error);
        if (!asset) return ctx.Fail(path, error);
        r.asset = asset;
    }
    // Goes by the path alone; the loaded asset is not consulted.
    static Json Write(const AssetRef<T>& r, WriteContext&) { return r.path.empty() ? Json(nullptr) : Json(r.path); }
    static void Copy(AssetRef<T>& dst, const AssetRef<T>& src, const CopyContext&) { dst = src; }
};

// Handles lists by passing each element to the traits of its own type, so lists of references,
// records or further lists work without extra code.
template <class T>
struct FieldTraits<std::vector<T>> {
    static_assert(!std::is_same_v<T, bool>, "use std::vector<char> or a record: std::vector<bool> has no element addresses");
    // Built up from the element's name: a list of lists of Vector3 reads "list of list of
    // Vector3".
    static std::string Name() { return "list of " + FieldTraits<T>::Name(); }
    static void Read(std::vector<T>& v, const Json& j, ReadContext& ctx, const std::string& path) {
        if (!j.is_array()) return ctx.Fail(path, "expected a list, got " + detail::JsonKind(j));
        // Without the clear, elements that survive the resize would keep old values. After a
        // failure the remaining elements stay freshly constructed.
        v.clear();
        v.resize(j.size());  // sized once: deferred references point into the elements
        for (size_t i = 0; i < j.size() && !ctx.failed(); ++i)
            FieldTraits<T>::Read(v[i], j[i], ctx, detail::ChildPath(path, i));
    }
    static Json Write(const std::vector<T>& v, WriteContext& ctx) {
        Json out = Json::array();
        for (const T& e : v) out.push_back(FieldTraits<T>::Write(e, ctx));
        return out;
    }
    // Goes element by element so references inside are remapped. The two lists must be different
    // objects, because dst is emptied before src is read.
    static void Copy(std::vector<T>& dst, const std::vector<T>& src, const CopyContext& ctx) {
        dst.clear();
        dst.resize(src.size());
        for (size_t i = 0; i < src.size(); ++i) FieldTraits<T>::Copy(dst[i], src[i], ctx);
    }
};

// Plain structs that describe their fields through Reflect. Each field is handled through the list
// built here, so records can nest and can be list elements.
template <ReflectedRecord R>
struct FieldTraits<R> {
    // Built once per record type on first use and then shared by reading, writing and copying.
    // Reflect gets the builder and no instance, so it can describe only the type's layout, never
    // values of one object.
    static const std::vector<FieldInfo>& Fields() {
        static const std::vector<FieldInfo> fields = [] {
            std::vector<FieldInfo> f;
            RecordBuilder<R> b(f);
            R::Reflect(b);
            return f;
        }();
        return fields;
    }
    static std::string Name() { return "record"; }
    static void Read(R& r, const Json& j, ReadContext& ctx, const std::string& path) {
        ReadFields(Fields(), &r, j, ctx, path, "record");
    }
    static Json Write(const R& r, WriteContext& ctx) { return WriteFields(Fields(), &r, ctx); }
    // Copies by the field list instead of by assignment so that references in the record are
    // remapped. A member that Reflect leaves out is not in the list and so is not handed on to the
    // clone.
    static void Copy(R& dst, const R& src, const CopyContext& ctx) { CopyFields(Fields(), &dst, &src, ctx); }
};

}  // namespace nl
