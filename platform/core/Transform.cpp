// Transform: world placement derived through the parent chain (rotation and per-axis scale; no shear).
#include "platform/core/Transform.h"

#include "platform/core/Entity.h"

namespace eng {

namespace {
Vec3 Scale(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
Vec3 SafeUnscale(const Vec3& a, const Vec3& b) {
  auto d = [](float x, float y) { return y == 0 ? 0.0f : x / y; };
  return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
}
}  // namespace

Vec3 Transform::Position() const {
  const Entity* parent = owner_.Parent();
  return parent ? parent->GetTransform().TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::Rotation() const {
  const Entity* parent = owner_.Parent();
  return parent ? parent->GetTransform().Rotation() * localRotation_ : localRotation_;
}

Vec3 Transform::LossyScale() const {
  const Entity* parent = owner_.Parent();
  return parent ? Scale(parent->GetTransform().LossyScale(), localScale_) : localScale_;
}

void Transform::SetPosition(const Vec3& world) {
  const Entity* parent = owner_.Parent();
  localPosition_ = parent ? parent->GetTransform().InverseTransformPoint(world) : world;
}

void Transform::SetRotation(const Quat& world) {
  const Entity* parent = owner_.Parent();
  localRotation_ = (parent ? parent->GetTransform().Rotation().Inverse() * world : world).Normalized();
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
  return Rotation() * Scale(LossyScale(), local) + Position();
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
  return SafeUnscale(Rotation().Inverse() * (world - Position()), LossyScale());
}

}  // namespace eng
