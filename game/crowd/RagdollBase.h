// RagdollBase: switches a character between animated mode (animator on, limb bodies kinematic,
// limb colliders off) and ragdoll mode (animator off, limbs dynamic with their colliders on, the
// main body kinematic with speculative detection, the main collider off). The limbs are the bodies
// and colliders under ragdollRoot; the main body and collider are the nearest on the entity or
// above it.
//
// Limbs may also be described by RagdollLimb components under ragdollRoot: their bodies and box
// colliders are made only when the ragdoll first starts (a running crowd carries no limb bodies),
// together with the ball joints that hold each limb to the one it hangs from and a static floor
// under the character for them to land on; the lookups then see them. While the ragdoll is on, the
// figure (one renderer that draws the whole character) steps aside for the limbs' own pieces, and
// what the figure wore moves with the limb that carries it.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Vec.h"

namespace eng {
class Animator;
class Collider;
class MeshRenderer;
class RigidBody;
class Transform;
class TypeRegistry;
}  // namespace eng

namespace game {

// A limb whose body is made when its character's ragdoll first starts: a box of `size` around
// `center` (in the entity's own units) weighing `mass`. A push on the ragdoll also sets it
// tumbling over in the push's direction at `tumble` radians a second per unit of push.
// A limb that hangs from another (`joinedTo`: a hip, a shoulder, the neck) is held to it by a ball
// joint at `anchor` (this entity's local space) that swings at most `swingLimit` degrees away from
// `axis` and twists at most `twistLimit` degrees about it. `piece` is shown while the ragdoll is on
// (the limb's own part of the figure); `carry` is moved under this limb, where it stands, when the
// ragdoll first starts (a helmet on the head, the weapons in the hand). With touchesOtherRagdolls
// off, the limb's body meets only static and kinematic colliders, not other characters' limbs.
class RagdollLimb : public eng::Component {
 public:
  eng::Vec3 size{0.3f, 0.3f, 0.3f};
  eng::Vec3 center{};
  float mass = 1;
  float tumble = 0;
  bool touchesOtherRagdolls = true;
  eng::Ref<RagdollLimb> joinedTo;
  eng::Vec3 anchor{};
  eng::Vec3 axis{0, -1, 0};
  float swingLimit = 45;
  float twistLimit = 20;
  eng::Ref<eng::Entity> piece;
  eng::Ref<eng::Entity> carry;
  bool IsBuilt() const { return built_; }

  static void Register(eng::TypeRegistry& types);

 private:
  friend class RagdollBase;
  bool built_ = false;
};

class RagdollBase : public eng::Component {
 public:
  eng::Ref<eng::Entity> ragdollRoot;  // root of the limb hierarchy
  eng::Ref<eng::MeshRenderer> figure;  // drawn while animated, hidden while the ragdoll is on

  bool IsRagdollActive() const { return isRagdollActive_; }
  const std::vector<eng::Ref<eng::Collider>>& RagdollColliders();
  const std::vector<eng::Ref<eng::RigidBody>>& RagdollRigidbodies();
  eng::RigidBody* MainRigidbody();
  eng::Collider* MainCollider();

  static void Register(eng::TypeRegistry& types);

  // The static floor made under the character for its limbs (half this size across, 1 deep).
  static constexpr float kFloorSize = 40;

 protected:
  RagdollBase() = default;
  void ActivateRagdoll();
  void DisableRagdoll();
  // An impulse of direction x force on every limb body.
  void AddForceToRagdollObject(eng::Vec3 direction, float force);

 private:
  eng::Animator* Animator();
  void SetRigidbodies(bool state, bool setMain);
  void SetColliders(bool state, bool setMain);
  // The figure while animated, the limbs' pieces while the ragdoll is on.
  void ShowPieces(bool ragdoll);
  // Makes the bodies and colliders of the RagdollLimb components under ragdollRoot that have none
  // yet, and the floor; the limb lookups are made again afterwards.
  void BuildLimbs();

  std::vector<eng::Ref<eng::Collider>> ragdollColliders;
  std::vector<eng::Ref<eng::RigidBody>> ragdollRigidbodies;
  bool collidersFound_ = false, bodiesFound_ = false;
  eng::Ref<eng::Animator> animator;
  eng::Ref<eng::RigidBody> mainRigidbody;
  eng::Ref<eng::Collider> mainCollider;
  bool isRagdollActive_ = false;
};

}  // namespace game
