// The physics components: rigid bodies, box / sphere / capsule colliders, ball joints, and the
// hooks through which components hear about contacts. The world behind them lives in PhysicsModule (Bullet,
// kept out of every header).
//
// How colliders join bodies: a collider belongs to the nearest live RigidBody on its own entity or
// on an ancestor (the search stops at the first live one). A solid collider becomes a part of that
// body's compound shape, placed where its entity sits relative to the body's entity; a trigger
// collider becomes a detection volume that follows its entity. A collider with no live body above
// it is static: it never moves by itself, but writing its entity's transform moves it.
#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/math/Vec.h"

namespace eng {

class PhysicsModule;
class PhysicsWorld;
class Collider;
class RigidBody;

// How a body's motion is checked against tunnelling. Both continuous modes use a swept sphere
// (contacts are predicted along the motion and the motion is clamped at the first hit); discrete
// checks only the placement at the end of each step.
enum class CollisionDetectionMode { Discrete, Continuous, ContinuousSpeculative };

// How a force given to AddExplosionForce acts: over the next step, or at once as an impulse.
enum class ForceMode { Force, Impulse };

// Axes along (or about) which a body may not move: the physics step leaves that part of its motion
// alone, whatever pushes it (a runner that must stay on its track, a body that must not tip over).
struct AxisLocks {
  bool x = false, y = false, z = false;
  bool operator==(const AxisLocks&) const = default;
};

class RigidBody : public Component {
 public:
  // Mass in kilograms (a value <= 0 is stored as a very small positive mass).
  float Mass() const { return mass_; }
  void SetMass(float mass);
  // A kinematic body is moved only by its transform; it pushes dynamic bodies and counts as a body
  // for trigger events. Switching takes effect at once (the body keeps its placement; a body that
  // turns dynamic starts at rest).
  bool IsKinematic() const { return kinematic_; }
  void SetKinematic(bool kinematic);
  bool UseGravity() const { return gravity_; }
  void SetUseGravity(bool gravity);
  // A dynamic body that does not touch other dynamic bodies meets only static and kinematic
  // colliders (and triggers): the limbs of a falling crowd, which would otherwise pile up body on
  // body. Joined bodies never touch each other either way.
  bool TouchesDynamicBodies() const { return touchesDynamic_; }
  void SetTouchesDynamicBodies(bool touches);
  CollisionDetectionMode DetectionMode() const { return mode_; }
  void SetDetectionMode(CollisionDetectionMode mode);
  // World axes the physics step may not move the body along or turn it about (contacts, forces,
  // impulses and velocities leave them alone); the body's own transform can still be written.
  AxisLocks FreezePosition() const { return freezePosition_; }
  void SetFreezePosition(AxisLocks locks);
  AxisLocks FreezeRotation() const { return freezeRotation_; }
  void SetFreezeRotation(AxisLocks locks);

  // World-space velocity (units per second) and angular velocity (radians per second about each
  // axis). A kinematic body reads zero: it is only ever teleported.
  Vec3 Velocity() const;
  void SetVelocity(Vec3 velocity);
  Vec3 AngularVelocity() const;
  void SetAngularVelocity(Vec3 angularVelocity);

  // A force in newtons through the centre of mass, acting during the next physics step only.
  void AddForce(Vec3 force);
  // An instantaneous change of momentum (velocity changes by impulse / mass).
  void AddImpulse(Vec3 impulse);
  // A push away from `centre`, for bodies whose centre (the entity's position) lies within
  // `radius`. Falloff is linear: the magnitude is force * (1 - d / radius) at distance d, so full
  // strength at the centre and zero at the edge; nothing happens at d >= radius or radius <= 0.
  // Direction: from the centre to the body's position, where the centre is first lowered by
  // `upwardsModifier` (so a positive modifier lifts the push); a body exactly at that point is
  // pushed straight up. Mode Force acts over the next step, Impulse at once. Kinematic bodies,
  // and bodies not in the world, are not affected (the same holds for AddForce and AddImpulse).
  void AddExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);

  // True while the body is part of the world (enabled, entity active).
  bool InWorld() const { return record_ != nullptr; }

 private:
  friend class PhysicsModule;
  friend class PhysicsWorld;
  float mass_ = 1;
  bool kinematic_ = false;
  bool gravity_ = true;
  bool touchesDynamic_ = true;
  CollisionDetectionMode mode_ = CollisionDetectionMode::Discrete;
  AxisLocks freezePosition_, freezeRotation_;
  Vec3 velocity_{};         // kept while the body is out of the world
  Vec3 angularVelocity_{};
  void* record_ = nullptr;  // the module's state for this body while it is in the world
};

// The shape kinds, for code that must tell colliders apart without a cast.
enum class ColliderShape { Box, Sphere, Capsule };
// The axis a capsule's length runs along, in its entity's space.
enum class CapsuleAxis { X, Y, Z };

// The base of the three collider shapes. Fields set through setters take effect at the next
// physics step; enabling and disabling follow the component's own flag and its entity's activity.
class Collider : public Component {
 public:
  ColliderShape Shape() const { return shape_; }
  // Centre of the shape in the entity's local space.
  Vec3 Center() const { return center_; }
  void SetCenter(Vec3 center);
  // A trigger reports overlaps and pushes nothing.
  bool IsTrigger() const { return trigger_; }
  void SetTrigger(bool trigger);
  // The body this collider belongs to while it is in the world (nullptr: a static collider).
  RigidBody* AttachedBody() const { return attached_.Get(); }
  // True while the collider is part of the world.
  bool InWorld() const { return record_ != nullptr; }

 protected:
  explicit Collider(ColliderShape shape) : shape_(shape) {}
  void Changed();

  // The fields of the three shapes live here so the module reads them in one place.
  Vec3 size_{1, 1, 1};   // box
  float radius_ = 0.5f;  // sphere, capsule
  float height_ = 2;     // capsule, end to end
  CapsuleAxis axis_ = CapsuleAxis::Y;

 private:
  friend class PhysicsModule;
  friend class PhysicsWorld;
  ColliderShape shape_;
  Vec3 center_{};
  bool trigger_ = false;
  Ref<RigidBody> attached_;
  uint32_t revision_ = 0;   // bumped by every setter; the module rebuilds the shape when it moves
  uint64_t serial_ = 0;     // given when it first joins the world; orders pairs and query results
  void* record_ = nullptr;  // the module's state for this collider while it is in the world
};

class BoxCollider : public Collider {
 public:
  BoxCollider() : Collider(ColliderShape::Box) {}
  // Full edge lengths in the entity's local space (scaled by the entity's world scale).
  Vec3 Size() const { return size_; }
  void SetSize(Vec3 size);

 private:
  friend class PhysicsModule;
};

class SphereCollider : public Collider {
 public:
  SphereCollider() : Collider(ColliderShape::Sphere) {}
  // Scaled by the largest axis of the entity's world scale.
  float Radius() const { return radius_; }
  void SetRadius(float radius);

 private:
  friend class PhysicsModule;
};

class CapsuleCollider : public Collider {
 public:
  CapsuleCollider() : Collider(ColliderShape::Capsule) {}
  // Radius (scaled by the larger of the two cross axes) and height end to end along the axis
  // (scaled by that axis); a height below twice the radius gives a sphere.
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  float Height() const { return height_; }
  void SetHeight(float height);
  CapsuleAxis Axis() const { return axis_; }
  void SetAxis(CapsuleAxis axis);

 private:
  friend class PhysicsModule;
};

// A ball-and-socket joint between the body on its own entity and `connectedBody`: the two stay
// together at `anchor` (in this entity's local space) and may turn about it, the connected body
// swinging at most `swingLimit` degrees away from `axis` (this entity's local space) and twisting
// at most `twistLimit` degrees about it; a limit <= 0 leaves that motion free. The joint holds
// while both bodies are in the world, and takes their placements when it first holds them as the
// rest between them (its fields are read then too: a change takes effect when the joint is
// enabled again). Bodies held by a joint do not collide with each other.
class BallJoint : public Component {
 public:
  Ref<RigidBody> connectedBody;
  Vec3 anchor{};
  Vec3 axis{0, 1, 0};
  float swingLimit = 45;
  float twistLimit = 30;

  // True while the joint holds its two bodies together in the world.
  bool IsHolding() const;

 private:
  friend class PhysicsModule;
  friend class PhysicsWorld;
  void* record_ = nullptr;  // the module's state for this joint while it is live
};

// What a collision hook is told about the other side.
struct Collision {
  Collider* collider = nullptr;  // the other collider
  RigidBody* body = nullptr;     // the body it belongs to, or nullptr for a static collider
  // The entity of the other body if it has one, otherwise the other collider's entity.
  Entity& OtherEntity() const;
};

// Contact hooks. A component hears about the contacts of the colliders on its own entity by
// inheriting this and overriding what it needs. Triggers: one side is a trigger and at least one
// side belongs to a body (kinematic counts). Collisions: neither side is a trigger and at least one
// side belongs to a dynamic body. Enter comes after the first step where the two touch, stay after
// each later step where they still do, exit after the first step where they no longer do or one of
// them has left the world (a collider that was destroyed sends no exit).
class ContactReceiver {
 public:
  virtual ~ContactReceiver() = default;
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}
};

}  // namespace eng
