// Draws the object's MeshFilter mesh with its materials (one per sub-mesh; the first is the main one).
// Drawing itself belongs to the renderer service; this is the state it reads.
#pragma once

#include <vector>

#include "platform/render/material.h"
#include "platform/scene/asset_ref.h"
#include "platform/scene/component.h"
#include "platform/scene/component_macros.h"

namespace nl {

enum class ShadowCastingMode { Off, On };
enum class LightProbeUsage { Off, BlendProbes };
NL_ENUM(ShadowCastingMode, Off, On)
NL_ENUM(LightProbeUsage, Off, BlendProbes)

class MeshRenderer : public Component {
    NL_COMPONENT(MeshRenderer, Component)

public:
    std::vector<AssetRef<Material>> materials;
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    LightProbeUsage lightProbeUsage = LightProbeUsage::BlendProbes;

    static void Reflect(TypeBuilder<MeshRenderer>& t) {
        t.Field("materials", &MeshRenderer::materials)
            .Field("shadowCastingMode", &MeshRenderer::shadowCastingMode)
            .Field("receiveShadows", &MeshRenderer::receiveShadows)
            .Field("lightProbeUsage", &MeshRenderer::lightProbeUsage);
    }

    // The first material, or none.
    Material* material() const { return materials.empty() ? nullptr : materials.front().get(); }
    // Makes `m` the only material (nullptr: none). `path` keeps the resource path for saving.
    void SetMaterial(Material* m, std::string path = {});
};

}  // namespace nl
