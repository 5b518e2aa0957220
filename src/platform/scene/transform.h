// Position, rotation and scale of an object, and its place in the hierarchy. World values are cached and
// recomputed lazily when an ancestor moves.
#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"

namespace nl {

// The axes a movement or turn is measured along: the world's, or the object's own.
enum class Space { World, Self };

class Transform final : public Component {
public:
    static const TypeInfo& StaticType();
    const TypeInfo& GetType() const override { return StaticType(); }

    // Local values, relative to the parent.
    const Vector3& localPosition() const { return localPosition_; }
    const Quaternion& localRotation() const { return localRotation_; }
    const Vector3& localScale() const { return localScale_; }
    // Worked out from the quaternion, not stored, so the angles read back can differ from those
    // set while describing the same rotation.
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }

    // World values.
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    // A per-axis product of the scales up the chain; there is no matching world setter.
    Vector3 lossyScale() const;
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 forward() const { return rotation() * Vector3::forward; }
    Vector3 right() const { return rotation() * Vector3::right; }
    Vector3 up() const { return rotation() * Vector3::up; }
    void SetForward(const Vector3& f) { SetRotation(Quaternion::LookRotation(f)); }

    // Refers to the cached matrix, which is rewritten by the first world read after this transform
    // or an ancestor changes. Copy it to keep an old value.
    const Matrix4x4& localToWorldMatrix() const;
    // Inverted anew on every call, so keep the result when converting many points.
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

    // Points take position, rotation and scale; directions take rotation only and keep their
    // length; vectors take rotation and scale but not position.
    Vector3 TransformPoint(const Vector3& p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(const Vector3& p) const;
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(const Vector3& v) const { return localToWorldMatrix().MultiplyVector(v); }
    Vector3 InverseTransformVector(const Vector3& v) const;

    void Translate(const Vector3& delta, Space relativeTo = Space::Self);
    void Rotate(const Vector3& eulers, Space relativeTo = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up);
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up) { LookAt(target.position(), worldUp); }

    // Hierarchy.
    Transform* parent() const { return parent_; }
    // Returns false (and logs) when the new parent is this transform or one of its descendants.
    bool SetParent(Transform* newParent, bool worldPositionStays = true);
    Transform* root() const;
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    // The live list. Re-parenting a child while looping over it changes it, so loop over a copy as
    // DetachChildren does.
    const std::vector<Transform*>& children() const { return children_; }
    // Finds a descendant by name, or by a path of names separated by '/'.
    Transform* Find(std::string_view nameOrPath) const;
    bool IsChildOf(const Transform* ancestor) const;  // true for itself too
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // Any index past the end is clamped, so a very large one means last.
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    void DetachChildren();

private:
    friend class Engine;
    friend class GameObject;
    // Has to run after every change to a local value or the parent, with dirty_ cleared first;
    // otherwise world reads below return old values.
    void MarkDirty();
    void UpdateWorld() const;

    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one;
    // Must agree with the parent's children_, which holds this transform exactly while parent_
    // points there. SetParent updates both sides.
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;

    // The world cache is mutable because const getters fill it, here and in dirty ancestors. It
    // starts dirty, so the first world read computes it.
    mutable bool dirty_ = true;
    mutable Matrix4x4 localToWorld_;
    mutable Quaternion worldRotation_;
};

}  // namespace nl
