/*
 * Turns the input settings JSON into a checked list of axis entries with an index from name to
 * entries. Load reads a file and hands the document to Parse, which walks the axes array with one
 * Reader; its helpers check a field each, and the first failure ends the walk through a chain of
 * false returns. Entries collect in a local InputSettings that reaches the caller only once the
 * whole document has passed. Add keeps the list and the name index in step, and SetKeys changes an
 * entry in place, so the index stays valid.
 */
#include "platform/input/input_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "platform/core/mathf.h"
#include "platform/scene/scene_file.h"

namespace nl {

namespace {

using Json = nlohmann::json;

// The wording carries its article so that it drops straight into a message, as in "expected a
// number, got a string". The integer, unsigned and floating-point types all land in the default
// case.
std::string Kind(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::discarded:
            return "nothing";
        default:
            return "a number";
    }
}

// %g drops trailing zeros, so a limit reads "0" or "1" in a message and not "0.000000". Six
// significant digits with sign and exponent fit the buffer easily.
std::string Format(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}

// Checks the fields of one document and holds the message of the first that fails. Number, Bool
// and Key count a missing field as success and leave `out` alone, so the value the caller put
// there beforehand is the default; Choice insists on its field.
struct Reader {
    std::string label;
    std::string error;

    // Returns false so that a check can report and give up in one return statement. A message
    // already held is not overwritten, and an empty path, meaning the document itself, is written
    // as "/".
    bool Fail(const std::string& path, const std::string& what) {
        if (error.empty()) error = label + ": " + (path.empty() ? "/" : path) + ": " + what;
        return false;
    }

    // Without this check a misspelt optional field would pass for an absent one and quietly take
    // its default. A stray "foo" in the first entry is reported under /axes/0/foo. `entry` must
    // already be known to be an object.
    bool OnlyKeys(const Json& entry, const std::string& path, std::initializer_list<const char*> allowed) {
        for (const auto& [key, value] : entry.items()) {
            bool known =
                std::any_of(allowed.begin(), allowed.end(), [&key = key](const char* a) { return key == a; });
            if (!known) {
                std::string list;
                for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
                return Fail(path + "/" + key, "unknown key (expected one of " + list + ")");
            }
        }
        return true;
    }

    // Accepts `min` but not `maxExclusive`: with 0 and 1, as `dead` is read, 0 and 0.5 pass while
    // 1 is refused as not "in [0, 1)". INFINITY means no upper limit, and the message then says
    // "at least".
    bool Number(const Json& entry, const std::string& path, const char* key, float min, float maxExclusive,
                float& out) {
        auto it = entry.find(key);
        if (it == entry.end()) return true;
        if (!it->is_number()) return Fail(path + "/" + key, "expected a number, got " + Kind(*it));
        double v = it->get<double>();
        // A number past the float range would turn into an infinity on the way in.
        if (!FitsFloat(v) || v < min || v >= maxExclusive) {
            std::string range = maxExclusive == INFINITY
                                    ? "at least " + Format(min)
                                    : "in [" + Format(min) + ", " + Format(maxExclusive) + ")";
            return Fail(path + "/" + key, "expected a number " + range + ", got " + it->dump());
        }
        out = static_cast<float>(v);
        return true;
    }

    bool Bool(const Json& entry, const std::string& path, const char* key, bool& out) {
        auto it = entry.find(key);
        if (it == entry.end()) return true;
        if (!it->is_boolean()) return Fail(path + "/" + key, "expected true or false, got " + Kind(*it));
        out = it->get<bool>();
        return true;
    }

    // "None" is itself a name in the key table, so it is accepted here and gives the same result
    // as leaving the field out.
    bool Key(const Json& entry, const std::string& path, const char* key, KeyCode& out) {
        auto it = entry.find(key);
        if (it == entry.end()) return true;
        if (!it->is_string()) return Fail(path + "/" + key, "expected a key name, got " + Kind(*it));
        auto code = KeyFromName(it->get_ref<const std::string&>());
        if (!code) return Fail(path + "/" + key, "\"" + it->get<std::string>() + "\" is not a key name");
        out = *code;
        return true;
    }

    // The match is exact, including case, and a value of the wrong type gets the same message as
    // an unlisted string. The list of choices is built first because both failure messages quote
    // it.
    template <class E>
    bool Choice(const Json& entry, const std::string& path, const char* key,
                std::initializer_list<std::pair<const char*, E>> choices, E& out) {
        std::string list;
        for (const auto& c : choices) list += (list.empty() ? "" : ", ") + std::string(c.first);
        auto it = entry.find(key);
        if (it == entry.end())
            return Fail(path, "missing \"" + std::string(key) + "\" (one of " + list + ")");
        if (it->is_string())
            for (const auto& c : choices)
                if (it->get_ref<const std::string&>() == c.first) {
                    out = c.second;
                    return true;
                }
        return Fail(path + "/" + key, "expected one of " + list + ", got " + it->dump());
    }

    // Name and type come first because the type decides which other fields are allowed: "snap" on
    // a mouse entry is refused as unknown. On failure `a` may be half filled, so the caller has to
    // drop it.
    bool Axis(const Json& entry, const std::string& path, InputAxisSettings& a) {
        using Type = InputAxisSettings::Type;
        if (!entry.is_object()) return Fail(path, "expected an object, got " + Kind(entry));
        auto name = entry.find("name");
        if (name == entry.end()) return Fail(path, "missing \"name\"");
        if (!name->is_string() || name->get_ref<const std::string&>().empty())
            return Fail(path + "/name", "expected a non-empty string, got " + name->dump());
        a.name = name->get<std::string>();
        if (!Choice<Type>(entry, path, "type",
                          {{"keys", Type::Keys}, {"mouse", Type::Mouse}, {"pad", Type::Pad}}, a.type))
            return false;
        switch (a.type) {
            case Type::Keys: {
                if (!OnlyKeys(entry, path,
                              {"name", "type", "negative", "positive", "altNegative", "altPositive",
                               "gravity", "sensitivity", "dead", "snap", "invert"}))
                    return false;
                // The defaults must be in place before the reads below, which do not touch the
                // value of an absent field.
                a.gravity = 3;
                a.sensitivity = 3;
                a.dead = 0.001f;
                if (!Key(entry, path, "negative", a.negative) || !Key(entry, path, "positive", a.positive) ||
                    !Key(entry, path, "altNegative", a.altNegative) ||
                    !Key(entry, path, "altPositive", a.altPositive) ||
                    !Number(entry, path, "gravity", 0, INFINITY, a.gravity) ||
                    !Bool(entry, path, "snap", a.snap))
                    return false;
                // Tested after all four reads, so it catches keys that were left out as well as
                // keys given as "None".
                if (a.negative == KeyCode::None && a.positive == KeyCode::None &&
                    a.altNegative == KeyCode::None && a.altPositive == KeyCode::None)
                    return Fail(path,
                                "a \"keys\" entry needs at least one of positive, negative, altPositive, "
                                "altNegative");
                break;
            }
            case Type::Mouse:
                if (!OnlyKeys(entry, path, {"name", "type", "axis", "sensitivity", "dead", "invert"}))
                    return false;
                a.sensitivity = 0.1f;
                a.dead = 0;
                if (!Choice<MouseAxis>(
                        entry, path, "axis",
                        {{"X", MouseAxis::X}, {"Y", MouseAxis::Y}, {"Wheel", MouseAxis::Wheel}}, a.mouseAxis))
                    return false;
                break;
            case Type::Pad: {
                if (!OnlyKeys(entry, path,
                              {"name", "type", "axis", "joystick", "sensitivity", "dead", "invert"}))
                    return false;
                // The struct starts with the values for keys, so they are replaced here; a pad
                // entry that gives neither field ends with 1 and 0.19, not 3 and 0.001.
                a.sensitivity = 1;
                a.dead = 0.19f;
                if (!Choice<PadAxis>(entry, path, "axis",
                                     {{"LeftX", PadAxis::LeftX},
                                      {"LeftY", PadAxis::LeftY},
                                      {"RightX", PadAxis::RightX},
                                      {"RightY", PadAxis::RightY},
                                      {"TriggerLeft", PadAxis::TriggerLeft},
                                      {"TriggerRight", PadAxis::TriggerRight}},
                                     a.padAxis))
                    return false;
                auto pad = entry.find("joystick");
                if (pad != entry.end()) {
                    // Compared in 64 bits before narrowing: 4294967297 cut down to a 32-bit int
                    // would become 1 and look like a real pad. A number written as 1.0 is floating
                    // point to the JSON library and is refused.
                    if (!pad->is_number_integer() || pad->get<int64_t>() < 0 ||
                        pad->get<int64_t>() > kMaxPads)
                        return Fail(path + "/joystick", "expected a pad number 1 to " +
                                                            std::to_string(kMaxPads) + " or 0 for any, got " +
                                                            pad->dump());
                    a.joystick = pad->get<int>();
                }
                break;
            }
        }
        // These fields are common to the three types and are read last, once the case above has
        // set their defaults.
        return Number(entry, path, "sensitivity", 0, INFINITY, a.sensitivity) &&
               Number(entry, path, "dead", 0, 1, a.dead) && Bool(entry, path, "invert", a.invert);
    }
};

}  // namespace

// On success `out` is replaced whole and `error` is left as it was; on failure `out` keeps its
// former contents.
bool InputSettings::Parse(const Json& doc, std::string_view label, InputSettings& out, std::string& error) {
    Reader r{std::string(label), {}};
    InputSettings result;
    // The lambda lets each check return early while the message is still copied out in one place
    // below.
    bool ok = [&] {
        if (!doc.is_object()) return r.Fail("", "expected an object with \"axes\", got " + Kind(doc));
        if (!r.OnlyKeys(doc, "", {"axes"})) return false;
        auto axes = doc.find("axes");
        if (axes == doc.end()) return r.Fail("", "missing \"axes\"");
        if (!axes->is_array()) return r.Fail("/axes", "expected an array, got " + Kind(*axes));
        for (size_t i = 0; i < axes->size(); ++i) {
            // A fresh entry each time, so no field carries over from the one before. The index
            // goes into the path: a bad third entry is reported under /axes/2.
            InputAxisSettings a;
            if (!r.Axis((*axes)[i], "/axes/" + std::to_string(i), a)) return false;
            result.Add(std::move(a));
        }
        return true;
    }();
    if (!ok) {
        error = r.error;
        return false;
    }
    out = std::move(result);
    return true;
}

bool InputSettings::Load(const std::filesystem::path& file, InputSettings& out, std::string& error) {
    Json doc;
    if (!ReadJsonFile(file, doc, error)) return false;
    return Parse(doc, file.string(), out, error);
}

// The indices stand in the order the entries were added, and a returned list is not empty, since
// Add creates one only to put an index in it. The pointer leads into this object, so it must not
// be kept past its destruction or reassignment.
const std::vector<size_t>* InputSettings::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &it->second;
}

void InputSettings::Add(InputAxisSettings axis) {
    // This has to precede the push below: axes_.size() is still the index the new entry will get,
    // and axis.name has not been moved away yet.
    byName_[axis.name].push_back(axes_.size());
    axes_.push_back(std::move(axis));
}

// All four keys are replaced together, so one left as None in `keys` is cleared, not kept. An
// index out of range or an entry of another type is ignored without a report.
void InputSettings::SetKeys(size_t index, const AxisKeys& keys) {
    if (index >= axes_.size() || axes_[index].type != InputAxisSettings::Type::Keys) return;
    InputAxisSettings& a = axes_[index];
    a.negative = keys.negative;
    a.positive = keys.positive;
    a.altNegative = keys.altNegative;
    a.altPositive = keys.altPositive;
}

}  // namespace nl
