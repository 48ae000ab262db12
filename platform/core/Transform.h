// Transform: the placement of an entity relative to its parent (local position, rotation, scale),
// with world-space accessors derived through the parent chain. The world placement is cached and
// recomputed only after a change of this transform or of an ancestor (or a re-parenting); the
// change count goes up with every such change, so a consumer (physics, drawing) that remembers the
// count it last saw can push only what moved: read the count first, then the placement.
#pragma once

#include <cstdint>

#include "platform/math/Vec.h"

namespace eng {

class Entity;

class Transform {
 public:
  explicit Transform(Entity& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Entity& GetEntity() const { return owner_; }

  const Vec3& LocalPosition() const { return localPosition_; }
  const Quat& LocalRotation() const { return localRotation_; }
  const Vec3& LocalScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    Changed();
  }
  void SetLocalRotation(const Quat& r) {
    localRotation_ = r.Normalized();
    Changed();
  }
  void SetLocalScale(const Vec3& s) {
    localScale_ = s;
    Changed();
  }

  Vec3 Position() const { return World().position; }
  Quat Rotation() const { return World().rotation; }
  Vec3 LossyScale() const { return World().scale; }
  void SetPosition(const Vec3& world);
  void SetRotation(const Quat& world);

  Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
  Vec3 Right() const { return Rotation() * Vec3{1, 0, 0}; }
  Vec3 Up() const { return Rotation() * Vec3::Up(); }

  // Converts a point between this transform's local space and world space.
  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;

  // Goes up with every change of the world placement (own, an ancestor's, or a new parent).
  uint64_t ChangeCount() const { return changeCount_; }

 private:
  friend class Entity;
  friend struct EntityAccess;
  struct Placement {
    Vec3 position{0, 0, 0};
    Quat rotation = Quat::Identity();
    Vec3 scale{1, 1, 1};
  };
  const Placement& World() const {
    if (dirty_) Recompute();
    return world_;
  }
  void Recompute() const;
  // Counts a change and marks this transform and its descendants for recomputing. A dirty
  // transform's descendants are all dirty already, so the walk stops there (unless `force`, for a
  // subtree that has just been attached somewhere else).
  void Changed(bool force = false);

  Entity& owner_;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_ = Quat::Identity();
  Vec3 localScale_{1, 1, 1};
  mutable Placement world_;
  mutable bool dirty_ = true;
  uint64_t changeCount_ = 0;
};

}  // namespace eng
