// Surface properties of a collider. Shared materials are assets of the resources folder
// ("PhysicMaterials/Asphalt", a .json file); a collider asked for its own copy gets one named
// "<name> (Instance)".
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/scene/asset_ref.h"
#include "platform/scene/object.h"

namespace nl {

enum class PhysicMaterialCombine { Average, Minimum, Multiply, Maximum };

class PhysicMaterial final : public Object {
public:
    std::string name;
    float dynamicFriction = 0.6f;  ///< 0..1+
    float staticFriction = 0.6f;
    float bounciness = 0;  ///< 0..1
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;

    // How two colliders' values meet at a contact: when the modes differ the later one in the
    // enum (Maximum over Multiply over Minimum over Average) wins.
    static float Combine(float a, PhysicMaterialCombine modeA, float b, PhysicMaterialCombine modeB);
};

// The file: {"dynamicFriction": 0.8, "staticFriction": 0.9, "bounciness": 0, "frictionCombine":
// "Average", "bounceCombine": "Average"}; every key optional, unknown keys and wrong types refused.
template <>
struct AssetLoader<PhysicMaterial> {
    static constexpr std::string_view kExtension = ".json";
    static std::unique_ptr<PhysicMaterial> Load(const std::filesystem::path& file, std::string& error);
};

}  // namespace nl
