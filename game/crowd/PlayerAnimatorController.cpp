// The walk-speed parameter of a walking character.
#include "game/crowd/PlayerAnimatorController.h"

#include <cmath>

#include "platform/animator/Animator.h"
#include "platform/animator/Walker.h"
#include "platform/core/Entity.h"
#include "platform/data/TypeRegistry.h"
#include "platform/physics/Bodies.h"

namespace game {

// Derives a walk animation ratio from a body's velocity and writes it to an animator. The body and
// the walker are sought up the hierarchy and the animator down it; each is cached and looked up
// again once its reference is empty.
eng::RigidBody* PlayerAnimatorController::Rb() {
  if (!rb) rb = GetEntity().FindInAncestors<eng::RigidBody>();
  return rb.Get();
}

eng::Walker* PlayerAnimatorController::Walker() {
  if (!walker) walker = GetEntity().FindInAncestors<eng::Walker>();
  return walker.Get();
}

eng::Animator* PlayerAnimatorController::Animator() {
  if (!animator) animator = GetEntity().FindInDescendants<eng::Animator>(false);
  return animator.Get();
}

void PlayerAnimatorController::SetWalkAnimations() {
  eng::RigidBody* body = Rb();
  eng::Walker* w = Walker();
  // Without a body or a walker the last ratio stays, both in the field and in the animator.
  if (!body || !w) return;
  const eng::Vec3 v = body->Velocity();
  const float reference = w->movementSpeed;
  // Vertical speed is left out: a velocity of (3, -9, 4) with a reference of 10 gives 5 / 10 =
  // 0.5.
  const float ratio = reference > 0 ? std::sqrt(v.x * v.x + v.z * v.z) / reference : 0.0f;
  // Keeps a NaN or infinite ratio, such as one from a broken velocity, out of the animator.
  walkSpeed = std::isfinite(ratio) ? ratio : 0.0f;
  if (eng::Animator* a = Animator()) a->SetFloat("WalkSpeed", walkSpeed);
}

void PlayerAnimatorController::PlayDeathAnimation() {
  if (eng::Animator* a = Animator()) a->SetTrigger("Die");
}

void PlayerAnimatorController::Register(eng::TypeRegistry& types) {
  types.AddComponentType<PlayerAnimatorController>("PlayerAnimatorController")
      .Field("walkSpeed", &PlayerAnimatorController::walkSpeed)
      .Operation("PlayDeathAnimation", &PlayerAnimatorController::PlayDeathAnimation);
}

}  // namespace game
