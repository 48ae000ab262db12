// Transform: the placement of an entity relative to its parent (local position, rotation, scale),
// with world-space accessors derived through the parent chain. The world placement is cached and
// recomputed only after a change of this transform or of an ancestor (or a re-parenting). Three
// counts let a consumer (physics, drawing) that remembers what it last saw push only what moved:
// the change count (the world placement: own, an ancestor's, or a new parent), the local change
// count (this transform's own values and its parent) and the hierarchy count (a new parent here or
// above). Each is the sum of per-transform counters up the chain, so it is current whatever was or
// was not read in between.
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
  uint64_t ChangeCount() const;
  // Goes up with every change of this transform's local values and with every new parent.
  uint64_t LocalChangeCount() const { return localChanges_; }
  // Goes up whenever this transform or one above it gets a new parent.
  uint64_t HierarchyCount() const;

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
  // Counts a change of the local values and marks this transform and its descendants for
  // recomputing.
  void Changed() {
    ++ownChanges_;
    ++localChanges_;
    MarkDirty(false);
  }
  // Marks this transform and its descendants for recomputing. A dirty transform's descendants are
  // all dirty already, so the walk stops there (unless `force`, for a subtree that has just been
  // attached somewhere else). Only the cached placement depends on this walk; the counts do not.
  void MarkDirty(bool force);
  // The counts as they stand, to be given to Reparented once the parent has been set.
  struct Counts {
    uint64_t change, hierarchy;
  };
  Counts CountsNow() const { return {ChangeCount(), HierarchyCount()}; }
  // After the parent pointer changed: every count of this transform and its descendants ends
  // above what it was (`before`), whatever the new chain's counters hold.
  void Reparented(Counts before);

  Entity& owner_;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_ = Quat::Identity();
  Vec3 localScale_{1, 1, 1};
  mutable Placement world_;
  mutable bool dirty_ = true;
  // Per-transform counters; the public counts add them up the chain (unsigned arithmetic wraps,
  // and the sums are only ever compared for equality).
  uint64_t ownChanges_ = 0;
  uint64_t ownReparents_ = 0;
  uint64_t localChanges_ = 0;
};

}  // namespace eng
