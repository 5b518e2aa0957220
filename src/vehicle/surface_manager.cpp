/*
 * Tells the reflection layer which fields the surface table and its two kinds of entry have, and
 * under which names. The entry structs describe themselves through a RecordBuilder, the
 * component's two lists go through a TypeBuilder, and the macro at the end registers the
 * component. No surface is looked up here.
 */
#include "vehicle/surface_manager.h"

namespace nl {

// Out of line so the enum's names are known before any of its fields is reflected.
void SurfaceManager::TerrainSurface::Reflect(RecordBuilder<TerrainSurface>& r) {
    r.Field("surfaceName", &TerrainSurface::surfaceName)
        .Field("surfaceType", &TerrainSurface::surfaceType)
        .Field("texture", &TerrainSurface::texture)
        .Field("skidParticle", &TerrainSurface::skidParticle)
        .Field("skidSound", &TerrainSurface::skidSound)
        .Field("allowSkidmark", &TerrainSurface::allowSkidmark)
        .Field("isPenaltySurface", &TerrainSurface::isPenaltySurface);
}

// Only physicMaterial differs from the terrain record. Wheels::ApplySurface is one template for
// both entry types, so the members it reads must keep the same names in each struct.
void SurfaceManager::PhysicMaterialSurface::Reflect(RecordBuilder<PhysicMaterialSurface>& r) {
    r.Field("surfaceName", &PhysicMaterialSurface::surfaceName)
        .Field("surfaceType", &PhysicMaterialSurface::surfaceType)
        .Field("physicMaterial", &PhysicMaterialSurface::physicMaterial)
        .Field("skidParticle", &PhysicMaterialSurface::skidParticle)
        .Field("skidSound", &PhysicMaterialSurface::skidSound)
        .Field("allowSkidmark", &PhysicMaterialSurface::allowSkidmark)
        .Field("isPenaltySurface", &PhysicMaterialSurface::isPenaltySurface);
}

void SurfaceManager::Reflect(TypeBuilder<SurfaceManager>& t) {
    t.Field("terrainSurfaceTypes", &SurfaceManager::terrainSurfaceTypes)
        .Field("physicMaterialSurface", &SurfaceManager::physicMaterialSurface);
}

NL_REGISTER_COMPONENT(SurfaceManager, 0)

}  // namespace nl
