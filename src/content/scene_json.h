// Small helpers for the scene documents the content builders write: numbers kept to millimetres (so a
// document is short and the same on every machine), vectors as arrays, components with their fields.
#pragma once

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/math.h"

namespace nl::scene_json {

inline float Round3(float v) { return std::round(v * 1000.0f) / 1000.0f; }

inline nlohmann::json Vec(const Vector3& v) { return nlohmann::json::array({Round3(v.x), Round3(v.y), Round3(v.z)}); }

inline nlohmann::json ComponentJson(const char* type, nlohmann::json fields = nlohmann::json::object()) {
    nlohmann::json c = {{"type", type}};
    if (!fields.empty()) c["fields"] = std::move(fields);
    return c;
}

}  // namespace nl::scene_json
