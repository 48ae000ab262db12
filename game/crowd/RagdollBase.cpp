// Switching a character between animated and ragdoll mode.
#include "game/crowd/RagdollBase.h"

#include "platform/animator/Animator.h"
#include "platform/core/Entity.h"
#include "platform/data/TypeRegistry.h"
#include "platform/physics/Bodies.h"

namespace game {

const std::vector<eng::Ref<eng::Collider>>& RagdollBase::RagdollColliders() {
  if (!collidersFound_ && ragdollRoot) {
    collidersFound_ = true;
    for (eng::Collider* c : ragdollRoot->FindAllInDescendants<eng::Collider>(false)) ragdollColliders.emplace_back(c);
  }
  return ragdollColliders;
}

const std::vector<eng::Ref<eng::RigidBody>>& RagdollBase::RagdollRigidbodies() {
  if (!bodiesFound_ && ragdollRoot) {
    bodiesFound_ = true;
    for (eng::RigidBody* b : ragdollRoot->FindAllInDescendants<eng::RigidBody>(false)) ragdollRigidbodies.emplace_back(b);
  }
  return ragdollRigidbodies;
}

eng::Animator* RagdollBase::Animator() {
  if (!animator && ragdollRoot) animator = ragdollRoot->FindInDescendants<eng::Animator>(false);
  return animator.Get();
}

eng::RigidBody* RagdollBase::MainRigidbody() {
  if (!mainRigidbody) mainRigidbody = GetEntity().FindInAncestors<eng::RigidBody>();
  return mainRigidbody.Get();
}

eng::Collider* RagdollBase::MainCollider() {
  if (!mainCollider) mainCollider = GetEntity().FindInAncestors<eng::Collider>();
  return mainCollider.Get();
}

void RagdollBase::ActivateRagdoll() {
  if (eng::Animator* a = Animator()) a->SetEnabled(false);
  SetRigidbodies(false, true);
  SetColliders(true, true);
  isRagdollActive_ = true;
}

void RagdollBase::DisableRagdoll() {
  if (eng::Animator* a = Animator()) a->SetEnabled(true);
  SetRigidbodies(true, false);
  SetColliders(false, false);
  isRagdollActive_ = false;
}

void RagdollBase::AddForceToRagdollObject(eng::Vec3 direction, float force) {
  for (const auto& b : RagdollRigidbodies())
    if (eng::RigidBody* body = b.Get()) body->AddImpulse(direction * force);
}

void RagdollBase::SetRigidbodies(bool state, bool setMain) {
  for (const auto& b : RagdollRigidbodies())
    if (eng::RigidBody* body = b.Get()) body->SetKinematic(state);
  eng::RigidBody* main = MainRigidbody();
  if (!main || !setMain) return;
  main->SetDetectionMode(state ? eng::CollisionDetectionMode::Continuous : eng::CollisionDetectionMode::ContinuousSpeculative);
  main->SetKinematic(!state);
}

void RagdollBase::SetColliders(bool state, bool setMain) {
  for (const auto& c : RagdollColliders())
    if (eng::Collider* collider = c.Get()) collider->SetEnabled(state);
  eng::Collider* main = MainCollider();
  if (!main || !setMain) return;
  main->SetEnabled(!state);
}

void RagdollBase::Register(eng::TypeRegistry& types) {
  types.AddComponentType<RagdollBase>("RagdollBase").Field("ragdollRoot", &RagdollBase::ragdollRoot);
}

}  // namespace game
