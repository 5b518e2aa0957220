// The race scene's table of surfaces: which terrain layers and physics materials a wheel can stand on,
// and what each one does to the wheel's skid effects. A passive table filled in the scene; the wheels
// find it by type and read it every frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/physics/physic_material.h"
#include "platform/render/texture2d.h"
#include "platform/scene/asset_ref.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component_macros.h"

namespace nl {

class SurfaceManager : public Behaviour {
    NL_COMPONENT(SurfaceManager, Behaviour)

  public:
    enum class SurfaceType : int32_t { OnRoad = 0, OffRoad = 1 };

    // One terrain texture of interest.
    struct TerrainSurface {
        std::string surfaceName;                        // for the level designer only
        SurfaceType surfaceType = SurfaceType::OnRoad;  // OffRoad: the wheel skids visibly above 5 m/s
        AssetRef<Texture2D> texture;                    // the terrain layer texture this entry stands for
        TemplateRef skidParticle;                       // emitter used while skidding here; optional
        AssetRef<AudioClip> skidSound;                  // skid loop for this surface; optional
        bool allowSkidmark = false;
        bool isPenaltySurface = false;

        static void Reflect(RecordBuilder<TerrainSurface>& r);
    };

    // One physics material of interest; matched by name, so a collider's own copy of the material
    // ("Asphalt (Instance)") still finds the entry of the material it was made from.
    struct PhysicMaterialSurface {
        std::string surfaceName;
        SurfaceType surfaceType = SurfaceType::OnRoad;
        AssetRef<PhysicMaterial> physicMaterial;
        TemplateRef skidParticle;
        AssetRef<AudioClip> skidSound;
        bool allowSkidmark = false;
        bool isPenaltySurface = false;

        static void Reflect(RecordBuilder<PhysicMaterialSurface>& r);
    };

    // Entry order matters: when several entries match, the wheel applies them all in order, so the
    // later one wins.
    std::vector<TerrainSurface> terrainSurfaceTypes;
    std::vector<PhysicMaterialSurface> physicMaterialSurface;

    static void Reflect(TypeBuilder<SurfaceManager>& t);
};

NL_ENUM(SurfaceManager::SurfaceType, OnRoad, OffRoad)

}  // namespace nl
