/*
 * Keeps an object's local position, rotation and scale, and derives its world values from the
 * chain of parents when they are asked for. Setters store the local value and mark the subtree
 * dirty; the next world read runs UpdateWorld, which refreshes the ancestors before this
 * transform. World setters convert their input into the parent's space and go through the local
 * setters, so the local values stay the single source. SetParent moves the transform between child
 * lists or the scene's root list, and notifies the engine once everything is linked again.
 */
#include "platform/scene/transform.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace nl {

const TypeInfo& Transform::StaticType() {
    static const TypeInfo* info = [] {
        // Never deleted, so references to the type info stay valid until the program ends.
        auto* t = new TypeInfo;
        t->name = "Transform";
        t->base = &Component::StaticType();
        t->allowMultiple = false;
        TypeRegistry::Get().Add(*t);
        return t;
    }();
    return *info;
}

namespace {
// The comma expression runs StaticType during static initialization, which puts the type in the
// registry before anything asks for it by class.
[[maybe_unused]] const bool registered = (Transform::StaticType(), true);
}

// If a transform is dirty, so is everything below it; that lets marking stop early.
void Transform::MarkDirty() {
    if (dirty_) return;
    dirty_ = true;
    for (Transform* child : children_) child->MarkDirty();
}

void Transform::UpdateWorld() const {
    if (!dirty_) return;
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    if (parent_) {
        // The parent must be current before its matrix is used. Refreshing upwards first also
        // keeps the dirty rule: a clean transform never sits below a dirty one.
        parent_->UpdateWorld();
        localToWorld_ = parent_->localToWorld_ * local;
        worldRotation_ = parent_->worldRotation_ * localRotation_;
    } else {
        localToWorld_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
}

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition_ = p;
    dirty_ = false;  // force the walk below even when already dirty
    MarkDirty();
}
void Transform::SetLocalRotation(const Quaternion& q) {
    // Normalized on every write, so repeated Rotate calls do not let the quaternion drift away
    // from unit length.
    localRotation_ = Quaternion::Normalize(q);
    dirty_ = false;
    MarkDirty();
}
void Transform::SetLocalScale(const Vector3& s) {
    localScale_ = s;
    dirty_ = false;
    MarkDirty();
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return localToWorld_;
}

Vector3 Transform::position() const {
    UpdateWorld();
    // Elements 12 to 14 of the matrix hold the translation.
    return Vector3(localToWorld_.m[12], localToWorld_.m[13], localToWorld_.m[14]);
}

Quaternion Transform::rotation() const {
    UpdateWorld();
    return worldRotation_;
}

Vector3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    // Multiplies scales axis by axis up the chain and ignores rotation, so under a rotated parent
    // with uneven scale it only approximates the real stretch.
    return Vector3::Scale(parent_->lossyScale(), localScale_);
}

void Transform::SetPosition(const Vector3& p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quaternion& q) {
    // World rotation is parent * local, so local is inverse(parent) * world.
    SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
    return localToWorldMatrix().inverse().MultiplyPoint3x4(p);
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
    return localToWorldMatrix().inverse().MultiplyVector(v);
}

void Transform::Translate(const Vector3& delta, Space relativeTo) {
    // Self turns the delta by the rotation only. Scale does not change the distance: a delta of
    // length 2 moves 2 world units even on an object scaled by 10.
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(const Vector3& eulers, Space relativeTo) {
    Quaternion r = Quaternion::Euler(eulers);
    // Multiplying on the right turns about the object's own axes; on the left, as below, about the
    // world axes.
    if (relativeTo == Space::Self) SetLocalRotation(localRotation_ * r);
    else SetRotation(r * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    // Swings the offset from the pivot, then turns the object by the same amount, so it keeps the
    // same side towards the pivot.
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
    Vector3 dir = worldPosition - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation is left as it is.
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (Transform* child : children_) {
        if (child->gameObject()->name != first) continue;
        if (slash == std::string_view::npos) return child;
        // Siblings may share a name. For "a/b", when the first "a" has no "b", the search goes on
        // to the next "a". A plain name matches direct children only.
        if (Transform* t = child->Find(path.substr(slash + 1))) return t;
    }
    return nullptr;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto& s = parent_->children_;
        return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
    }
    if (Scene* scene = gameObject()->scene()) {
        auto& roots = scene->rootObjects();
        return static_cast<int>(std::find(roots.begin(), roots.end(), gameObject()) - roots.begin());
    }
    // With neither a parent nor a scene there is no list to have a place in.
    return 0;
}

namespace {
template <class T>
void MoveWithin(std::vector<T>& list, T item, int index) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    list.erase(it);
    // The index counts positions after the item has been taken out: moving A to 1 in [A, B, C]
    // gives [B, A, C]. Out-of-range values are clamped to the ends.
    size_t at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
    list.insert(list.begin() + static_cast<long>(at), item);
}
}  // namespace

void Transform::SetSiblingIndex(int index) {
    if (parent_) {
        MoveWithin(parent_->children_, const_cast<Transform*>(this), index);
    } else if (Scene* scene = gameObject()->scene()) {
        MoveWithin(scene->roots_, gameObject(), index);
    }
}

bool Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return true;
    GameObject* go = gameObject();
    // IsChildOf counts the transform itself, so this also refuses self-parenting. A cycle would
    // make the walks up the parent chain endless.
    if (newParent && newParent->IsChildOf(this)) {
        Log::Error("cannot put \"" + go->name + "\" under \"" + newParent->gameObject()->name +
                   "\": that is inside it");
        return false;
    }
    if (go->isTemplate() || (newParent && newParent->gameObject()->isTemplate())) {
        Log::Error("templates cannot be re-parented (\"" + go->name + "\")");
        return false;
    }
    // Read the world values while the old parent is still linked; after the relink they would be
    // worked out from the new one.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();
    Transform* oldParent = parent_;
    if (parent_) {
        auto& s = parent_->children_;
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
    } else if (Scene* scene = go->scene()) {
        auto& roots = scene->roots_;
        // The root list holds only objects without a parent, so the object leaves it here and is
        // appended again below if it ends up as a root.
        roots.erase(std::remove(roots.begin(), roots.end(), go), roots.end());
    }
    parent_ = newParent;
    Scene* scene = go->scene();
    if (newParent) {
        newParent->children_.push_back(this);
        Scene* target = newParent->gameObject()->scene();
        if (target != scene) {
            // An object belongs to the same scene as its parent, so the whole subtree changes
            // scene with it. Detaching to null keeps the current scene.
            std::function<void(GameObject*)> setScene = [&](GameObject* o) {
                o->scene_ = target;
                for (Transform* c : o->transform()->children_) setScene(c->gameObject());
            };
            setScene(go);
        }
    } else if (scene) {
        scene->roots_.push_back(go);
    }
    dirty_ = false;
    MarkDirty();
    if (worldPositionStays) {
        SetPositionAndRotation(worldPos, worldRot);
        Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one;
        // World scale 2 under a parent of scale 4 becomes local 0.5. On an axis where the parent's
        // scale is almost zero, the world value is kept instead of dividing.
        auto safeDiv = [](float a, float b) { return std::abs(b) > 1e-6f ? a / b : a; };
        SetLocalScale(Vector3(safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)));
    }
    go->engine().OnParentChanged(this, oldParent);
    return true;
}

void Transform::DetachChildren() {
    // SetParent erases from children_, so the loop needs a copy to walk.
    auto kids = children_;
    for (Transform* child : kids) child->SetParent(nullptr, true);
}

}  // namespace nl
