// Transform: world placement derived through the parent chain (rotation and per-axis scale; no
// shear), cached until this transform or an ancestor changes.
#include "platform/core/Transform.h"

#include "platform/core/Entity.h"

namespace eng {

namespace {
Vec3 Scale(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
Vec3 SafeUnscale(const Vec3& a, const Vec3& b) {
  // An axis with zero scale has no inverse; it gives 0 instead of an infinity or NaN that would
  // spread into local positions.
  auto d = [](float x, float y) { return y == 0 ? 0.0f : x / y; };
  return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
}
}  // namespace

void Transform::Recompute() const {
  if (const Entity* parent = owner_.Parent()) {
    // World() recomputes the parent first if it is dirty, so the recursion climbs only to the
    // nearest clean ancestor.
    const Placement& p = parent->GetTransform().World();
    // Scale, then rotate, then move: with an unrotated parent at x = 10 and scale 2, local x = 3
    // lands at 16.
    world_.position = p.rotation * Scale(p.scale, localPosition_) + p.position;
    world_.rotation = p.rotation * localRotation_;
    world_.scale = Scale(p.scale, localScale_);
  } else {
    world_ = Placement{localPosition_, localRotation_, localScale_};
  }
  dirty_ = false;
}

void Transform::MarkDirty(bool force) {
  if (dirty_ && !force) return;
  dirty_ = true;
  for (auto& child : owner_.Children()) child->GetTransform().MarkDirty(force);
}

uint64_t Transform::ChangeCount() const {
  uint64_t sum = 0;
  for (const Entity* e = &owner_; e; e = e->Parent()) sum += e->GetTransform().ownChanges_;
  return sum;
}

uint64_t Transform::HierarchyCount() const {
  uint64_t sum = 0;
  for (const Entity* e = &owner_; e; e = e->Parent()) sum += e->GetTransform().ownReparents_;
  return sum;
}

void Transform::Reparented(Counts before) {
  ++localChanges_;
  // Own counters are zeroed so that CountsNow sums only the new ancestors. With a count of 9
  // before and 4 in the new chain, ownChanges_ becomes 6 and the total 10. With 20 in the chain
  // the subtraction wraps, and the sum still comes out at 10.
  ownChanges_ = 0;
  ownReparents_ = 0;
  const Counts chain = CountsNow();  // the new parent's chain alone
  ownChanges_ = before.change + 1 - chain.change;
  ownReparents_ = before.hierarchy + 1 - chain.hierarchy;
  MarkDirty(true);
}

void Transform::SetPosition(const Vec3& world) {
  const Entity* parent = owner_.Parent();
  SetLocalPosition(parent ? parent->GetTransform().InverseTransformPoint(world) : world);
}

void Transform::SetRotation(const Quat& world) {
  const Entity* parent = owner_.Parent();
  // World rotation is parent * local, so the local one is the parent's inverse * world, in that
  // order.
  SetLocalRotation(parent ? parent->GetTransform().Rotation().Inverse() * world : world);
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
  const Placement& w = World();
  return w.rotation * Scale(w.scale, local) + w.position;
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
  const Placement& w = World();
  // Undoes TransformPoint in reverse: move, rotation, then scale.
  return SafeUnscale(w.rotation.Inverse() * (world - w.position), w.scale);
}

}  // namespace eng
