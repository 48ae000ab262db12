// Transform: the placement of an entity relative to its parent (local position, rotation, scale),
// with world-space accessors derived through the parent chain.
#pragma once

#include "platform/math/Vec.h"

namespace eng {

class Entity;

class Transform {
 public:
  explicit Transform(Entity& owner) : owner_(owner) {}

  Entity& GetEntity() const { return owner_; }

  const Vec3& LocalPosition() const { return localPosition_; }
  const Quat& LocalRotation() const { return localRotation_; }
  const Vec3& LocalScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p) { localPosition_ = p; }
  void SetLocalRotation(const Quat& r) { localRotation_ = r.Normalized(); }
  void SetLocalScale(const Vec3& s) { localScale_ = s; }

  Vec3 Position() const;
  Quat Rotation() const;
  Vec3 LossyScale() const;
  void SetPosition(const Vec3& world);
  void SetRotation(const Quat& world);

  Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
  Vec3 Right() const { return Rotation() * Vec3{1, 0, 0}; }
  Vec3 Up() const { return Rotation() * Vec3::Up(); }

  // Converts a point between this transform's local space and world space.
  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;

 private:
  Entity& owner_;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_ = Quat::Identity();
  Vec3 localScale_{1, 1, 1};
};

}  // namespace eng
