// Flashes a material: five times a second its colour becomes a new random opaque colour (the title logo).
#pragma once

#include "platform/render/material.h"
#include "platform/scene/asset_ref.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

class RandomColor : public Behaviour {
    NL_COMPONENT(RandomColor, Behaviour)

  public:
    static constexpr float kChangeInterval = 0.2f;  ///< s between colours

    float timer = 0;             ///< s since the last change
    AssetRef<Material> baslogo;  // the material to recolour

    static void Reflect(TypeBuilder<RandomColor>& t);

    void Update() override;

  private:
    bool warned_ = false;
};

}  // namespace nl
