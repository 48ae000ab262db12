// RagdollBase: switches a character between animated mode (animator on, limb bodies kinematic,
// limb colliders off) and ragdoll mode (animator off, limbs dynamic with their colliders on, the
// main body kinematic with speculative detection, the main collider off). The limbs are the bodies
// and colliders under ragdollRoot; the main body and collider are the nearest on the entity or
// above it.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Vec.h"

namespace eng {
class Animator;
class Collider;
class RigidBody;
class Transform;
class TypeRegistry;
}  // namespace eng

namespace game {

class RagdollBase : public eng::Component {
 public:
  eng::Ref<eng::Entity> ragdollRoot;  // root of the limb hierarchy

  bool IsRagdollActive() const { return isRagdollActive_; }
  const std::vector<eng::Ref<eng::Collider>>& RagdollColliders();
  const std::vector<eng::Ref<eng::RigidBody>>& RagdollRigidbodies();
  eng::RigidBody* MainRigidbody();
  eng::Collider* MainCollider();

  static void Register(eng::TypeRegistry& types);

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

  std::vector<eng::Ref<eng::Collider>> ragdollColliders;
  std::vector<eng::Ref<eng::RigidBody>> ragdollRigidbodies;
  bool collidersFound_ = false, bodiesFound_ = false;
  eng::Ref<eng::Animator> animator;
  eng::Ref<eng::RigidBody> mainRigidbody;
  eng::Ref<eng::Collider> mainCollider;
  bool isRagdollActive_ = false;
};

}  // namespace game
