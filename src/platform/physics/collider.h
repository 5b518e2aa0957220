// Shapes that collide or, as triggers, report overlaps. A collider belongs to the nearest Rigidbody on its
// object or above it; without one it is static.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/physics/physic_material.h"
#include "platform/scene/asset_ref.h"
#include "platform/scene/component_macros.h"

namespace nl {

class Rigidbody;
struct ColliderBackend;  // owned by the physics backend

class Collider : public Component {
    NL_COMPONENT(Collider, Component)

public:
    Collider();
    ~Collider() override;

    bool isTrigger = false;
    AssetRef<PhysicMaterial> sharedMaterial;  // a resource path in scene files, or none

    static void Reflect(TypeBuilder<Collider>& t);

    // The collider's own copy of its material, made on first use and named "<name> (Instance)"; the
    // shared material when it is set directly by code later does not change the copy. None without a
    // shared material.
    PhysicMaterial* material();
    PhysicMaterial* sharedMaterialAsset() const { return sharedMaterial.get(); }
    void SetSharedMaterial(PhysicMaterial* m);
    void SetTrigger(bool trigger);

    Rigidbody* attachedRigidbody() const;
    // World-space box around the collider.
    Vector3 boundsMin() const;
    Vector3 boundsMax() const;

    // The shape changed (size, mesh, ...): the backend rebuilds it before the next step.
    void ShapeChanged();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    ColliderBackend* backend() const { return backend_.get(); }

private:
    friend class BulletWorld;
    std::unique_ptr<ColliderBackend> backend_;
    std::unique_ptr<PhysicMaterial> instance_;
};

class BoxCollider : public Collider {
    NL_COMPONENT(BoxCollider, Collider)
public:
    Vector3 center;
    Vector3 size = Vector3::one;
    static void Reflect(TypeBuilder<BoxCollider>& t) { t.Field("center", &BoxCollider::center).Field("size", &BoxCollider::size); }
};

class SphereCollider : public Collider {
    NL_COMPONENT(SphereCollider, Collider)
public:
    Vector3 center;
    float radius = 0.5f;  ///< m
    static void Reflect(TypeBuilder<SphereCollider>& t) {
        t.Field("center", &SphereCollider::center).Field("radius", &SphereCollider::radius);
    }
};

class CapsuleCollider : public Collider {
    NL_COMPONENT(CapsuleCollider, Collider)
public:
    Vector3 center;
    float radius = 0.5f;  ///< m
    float height = 2;     ///< m, end to end including the caps
    int direction = 1;    ///< axis of the capsule: 0 x, 1 y, 2 z
    static void Reflect(TypeBuilder<CapsuleCollider>& t) {
        t.Field("center", &CapsuleCollider::center)
            .Field("radius", &CapsuleCollider::radius)
            .Field("height", &CapsuleCollider::height)
            .Field("direction", &CapsuleCollider::direction);
    }
};

// A triangle mesh (static geometry such as a road), or with `convex` the convex hull of its vertices
// (which may move with a body).
class MeshCollider : public Collider {
    NL_COMPONENT(MeshCollider, Collider)
public:
    bool convex = false;
    std::vector<Vector3> vertices;  // local space
    std::vector<int> triangles;     // three indices per triangle; unused for a convex hull
    static void Reflect(TypeBuilder<MeshCollider>& t) {
        t.Field("convex", &MeshCollider::convex).Field("vertices", &MeshCollider::vertices).Field("triangles", &MeshCollider::triangles);
    }
    void SetMesh(std::vector<Vector3> v, std::vector<int> tris) {
        vertices = std::move(v);
        triangles = std::move(tris);
        ShapeChanged();
    }
};

// The height field of the Terrain on the same object.
class TerrainCollider : public Collider {
    NL_COMPONENT(TerrainCollider, Collider)
};

}  // namespace nl
