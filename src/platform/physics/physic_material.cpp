/*
 * Turns JSON files into PhysicMaterial assets and settles which value applies where two colliders
 * touch. Load fills a fresh material key by key, using ReadCombine for the two mode keys, and
 * gives up at the first bad entry. Combine keeps no state and works on plain values, so friction
 * and bounciness can both go through it.
 */
#include "platform/physics/physic_material.h"

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

namespace nl {

float PhysicMaterial::Combine(float a, PhysicMaterialCombine modeA, float b, PhysicMaterialCombine modeB) {
    // The larger enumerator wins, so the declaration order of PhysicMaterialCombine is the
    // priority and reordering it changes contacts. For example, 0.8 with Average against 0.5 with
    // Multiply gives 0.4, whichever side comes first.
    switch (std::max(modeA, modeB)) {
        case PhysicMaterialCombine::Average: return (a + b) * 0.5f;
        case PhysicMaterialCombine::Minimum: return std::min(a, b);
        case PhysicMaterialCombine::Multiply: return a * b;
        case PhysicMaterialCombine::Maximum: return std::max(a, b);
    }
    return (a + b) * 0.5f;
}

namespace {
bool ReadCombine(const nlohmann::json& j, PhysicMaterialCombine& out) {
    // Checked first because get_ref throws on a value that is not a string.
    if (!j.is_string()) return false;
    const std::string& s = j.get_ref<const std::string&>();
    if (s == "Average") out = PhysicMaterialCombine::Average;
    else if (s == "Minimum") out = PhysicMaterialCombine::Minimum;
    else if (s == "Multiply") out = PhysicMaterialCombine::Multiply;
    else if (s == "Maximum") out = PhysicMaterialCombine::Maximum;
    else return false;
    return true;
}
}  // namespace

std::unique_ptr<PhysicMaterial> AssetLoader<PhysicMaterial>::Load(const std::filesystem::path& file,
                                                                   std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot be read";
        return nullptr;
    }
    // The false turns exceptions off, so malformed text comes back as a discarded value, tested
    // below.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return nullptr;
    }
    auto m = std::make_unique<PhysicMaterial>();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const auto& v = it.value();
        // Null means the key is not numeric; keys absent from the file keep the defaults of the
        // class.
        float* number = key == "dynamicFriction" ? &m->dynamicFriction
                        : key == "staticFriction" ? &m->staticFriction
                        : key == "bounciness"     ? &m->bounciness
                                                  : nullptr;
        if (number) {
            // The type test must precede get, which throws on a string. There is no upper limit,
            // so 1.5 passes.
            if (!v.is_number() || v.get<float>() < 0) {
                error = "/" + key + " must be a number of at least 0";
                return nullptr;
            }
            *number = v.get<float>();
        } else if (key == "frictionCombine" || key == "bounceCombine") {
            if (!ReadCombine(v, key == "frictionCombine" ? m->frictionCombine : m->bounceCombine)) {
                error = "/" + key + " must be one of Average, Minimum, Multiply, Maximum";
                return nullptr;
            }
        } else if (key == "name") {
            if (!v.is_string()) {
                error = "/name must be a string";
                return nullptr;
            }
            m->name = v.get<std::string>();
        } else {
            error = "unknown key /" + key;
            return nullptr;
        }
    }
    return m;
}

}  // namespace nl
