/*
 * Moves the fields of registered types to and from JSON and copies them between instances.
 * ReadFields, WriteFields and CopyFields walk a list of FieldInfo and leave each value to that
 * field's codec, which receives the field's address inside the instance. Reading passes a
 * ReadContext and a growing JSON path along, so a failure deep in a nested value is reported with
 * its exact place. The first failure is the one kept, and ReadFields stops there. The type
 * registry and the enum tables provide lookups by name.
 */
#include "platform/scene/reflection.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/mathf.h"
#include "platform/scene/engine.h"
#include "platform/scene/resources.h"

namespace nl {

TypeRegistry& TypeRegistry::Get() {
    // Built on the first call, so types can register from static initialisers in any order.
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::Add(const TypeInfo& type) {
    // Duplicates are recognised by address, not by name. Only the pointer is stored, so the
    // TypeInfo must outlive its use through the registry.
    if (std::find(types_.begin(), types_.end(), &type) == types_.end()) types_.push_back(&type);
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    for (const TypeInfo* t : types_)
        if (t->name == name) return t;
    return nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::All() const { return types_; }

// ---- enums --------------------------------------------------------------------------------------------

EnumTable EnumTable::Make(std::string_view names, const std::vector<int64_t>& values) {
    EnumTable t;
    size_t index = 0;
    // Names and values are paired by position until either runs out. "Off, On" with {0, 5} gives
    // (0, "Off") and (5, "On"): the text is cut at each comma and the blanks around each piece are
    // trimmed.
    while (!names.empty() && index < values.size()) {
        auto comma = names.find(',');
        std::string_view item = names.substr(0, comma);
        names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 1);
        auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
        while (!item.empty() && isSpace(item.front())) item.remove_prefix(1);
        while (!item.empty() && isSpace(item.back())) item.remove_suffix(1);
        t.entries.emplace_back(values[index++], std::string(item));
    }
    return t;
}

const std::string* EnumTable::NameOf(int64_t v) const {
    // When two names share a value, the one listed first is returned. The pointer refers into
    // entries, so it is good only while the table lives and is not changed.
    for (const auto& [value, name] : entries)
        if (value == v) return &name;
    return nullptr;
}

const int64_t* EnumTable::ValueOf(std::string_view name) const {
    for (const auto& [value, n] : entries)
        if (n == name) return &value;
    return nullptr;
}

std::string EnumTable::Names() const {
    std::string out;
    for (const auto& [value, name] : entries) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

// ---- fields -------------------------------------------------------------------------------------------

void ReadContext::Fail(const std::string& jsonPath, const std::string& message) {
    // Later messages are dropped, so the report names the original cause and not what followed
    // from it. An empty path stands for the document root and is shown as "/".
    if (error_.empty()) error_ = (jsonPath.empty() ? std::string("/") : jsonPath) + ": " + message;
}

void ReadFields(const std::vector<FieldInfo>& fields, void* instance, const Json& j, ReadContext& ctx,
                const std::string& path, std::string_view what) {
    if (!j.is_object()) return ctx.Fail(path, "expected an object of fields, got " + detail::JsonKind(j));
    // The loop is driven by the JSON keys, so a field the document does not mention keeps the
    // value it already had in the instance. Fields read before a failure stay written; there is no
    // rollback.
    for (auto it = j.begin(); it != j.end() && !ctx.failed(); ++it) {
        const FieldInfo* field = nullptr;
        for (const auto& f : fields)
            if (f.name == it.key()) field = &f;
        std::string fieldPath = detail::ChildPath(path, it.key());
        if (!field) {
            // Listing the known names lets whoever edits the data spot a misspelt key from the
            // message alone.
            std::string known;
            for (const auto& f : fields) known += (known.empty() ? "" : ", ") + f.name;
            ctx.Fail(fieldPath, std::string(what) + " has no field \"" + it.key() + "\"" +
                                    (known.empty() ? std::string(" (it has no fields)") : " (fields: " + known + ")"));
            return;
        }
        field->codec->Read(field->address(instance), it.value(), ctx, fieldPath);
    }
}

Json WriteFields(const std::vector<FieldInfo>& fields, const void* instance, WriteContext& ctx) {
    Json out = Json::object();
    // The cast is there because address takes a mutable pointer.
    for (const auto& f : fields) out[f.name] = f.codec->Write(f.address(const_cast<void*>(instance)), ctx);
    return out;
}

// Both pointers must refer to instances that this field list describes, since the same offsets
// logic is applied to each without a check.
void CopyFields(const std::vector<FieldInfo>& fields, void* dst, const void* src, const CopyContext& ctx) {
    for (const auto& f : fields) f.codec->Copy(f.address(dst), f.address(const_cast<void*>(src)), ctx);
}

namespace detail {

Resources& ResourcesOf(ReadContext& ctx) { return ctx.engine().resources(); }

std::string JsonKind(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return j.get<bool>() ? "true" : "false";
        case Json::value_t::string: return "the string " + j.dump();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "the number " + j.dump();
        case Json::value_t::array: return "a list of " + std::to_string(j.size());
        case Json::value_t::object: return "an object";
        default: return "an unsupported value";
    }
}

namespace {
// JSON Pointer escaping, so the path can be pasted into tools.
std::string Escape(std::string_view key) {
    std::string out;
    for (char c : key) {
        // The tilde needs its own escape because it introduces the escapes: "a/b~c" becomes
        // "a~1b~0c", which can be turned back without ambiguity.
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}
}  // namespace

std::string ChildPath(const std::string& path, std::string_view key) { return path + "/" + Escape(key); }
std::string ChildPath(const std::string& path, size_t index) { return path + "/" + std::to_string(index); }

bool ReadFloats(const Json& j, float* out, size_t minCount, size_t maxCount, ReadContext& ctx,
                const std::string& path, const char* what) {
    // A list shorter than maxCount leaves the rest of out untouched, so callers put their defaults
    // there first. On a bad element, those before it have already been written.
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) {
        ctx.Fail(path, std::string("expected ") + what + ", got " + JsonKind(j));
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            ctx.Fail(ChildPath(path, i), "expected a number, got " + JsonKind(j[i]));
            return false;
        }
        // As for a single number: 1e300 fits the document but not a float, and would be kept as an
        // infinity (a position at infinity sends a body's transform and the physics to NaN).
        const double d = j[i].get<double>();
        if (!FitsFloat(d)) {
            ctx.Fail(ChildPath(path, i), j[i].dump() + " is too large for this field");
            return false;
        }
        out[i] = static_cast<float>(d);
    }
    return true;
}

// True with an empty id means an explicit null, that is, no object; false means the value was
// malformed and the failure is recorded.
bool ReadReferenceId(const Json& j, std::string& id, ReadContext& ctx, const std::string& path) {
    id.clear();
    if (j.is_null()) return true;
    if (j.is_object() && j.size() == 1 && j.contains("ref")) {
        const Json& r = j["ref"];
        // Ids may be written as text or as whole numbers: both "42" and 42 give the id "42". An
        // empty string is refused, since an empty id already means null.
        if (r.is_string()) id = r.get<std::string>();
        else if (r.is_number_integer()) id = r.dump();
        if (!id.empty()) return true;
    }
    ctx.Fail(path, "expected a reference {\"ref\": \"<object id>\"} or null, got " + JsonKind(j));
    return false;
}

}  // namespace detail

void FieldTraits<Color>::Read(Color& c, const Json& j, ReadContext& ctx, const std::string& path) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        // Length and digits are checked first, so the stoi calls below always get two hex digits
        // and cannot throw.
        bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                   std::all_of(s.begin() + 1, s.end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
        if (!hex) return ctx.Fail(path, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + detail::JsonKind(j));
        // Each pair of digits maps 0..255 onto 0..1: "#FF8000" gives 1, 128/255 (about 0.502) and
        // 0, with alpha 1 because the last pair is absent.
        auto byte = [&](size_t at) { return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f; };
        c = Color(byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f);
        return;
    }
    // The preset 1 makes a three-number colour opaque. Reading into a local array leaves c
    // unchanged if any element is rejected.
    float f[4] = {0, 0, 0, 1};
    if (detail::ReadFloats(j, f, 3, 4, ctx, path, "a colour [r, g, b] or [r, g, b, a]")) c = Color(f[0], f[1], f[2], f[3]);
}

}  // namespace nl
