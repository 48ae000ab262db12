// Switching a character between animated and ragdoll mode.
#include "game/crowd/RagdollBase.h"

#include <cmath>

#include "platform/animator/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Entity.h"
#include "platform/data/TypeRegistry.h"
#include "platform/physics/Bodies.h"
#include "platform/render/MeshRenderer.h"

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

void RagdollBase::BuildLimbs() {
  if (!ragdollRoot) return;
  std::vector<RagdollLimb*> made;
  for (RagdollLimb* limb : ragdollRoot->FindAllInDescendants<RagdollLimb>(false))
    if (!limb->built_) made.push_back(limb);
  if (made.empty()) return;
  // Made while the limbs are out of the hierarchy's activity, each body joins the physics world
  // once, as it is set here (dynamic, since the ragdoll is starting), not once per setting: a crowd
  // of hundreds collapses in one frame.
  eng::Entity& root = *ragdollRoot;
  const bool wasActive = root.ActiveSelf();
  root.SetActiveSelf(false);
  for (RagdollLimb* limb : made) {
    limb->built_ = true;
    eng::Entity& e = limb->GetEntity();
    auto* body = e.AddComponent<eng::RigidBody>();
    body->SetMass(limb->mass);
    body->SetTouchesDynamicBodies(limb->touchesOtherRagdolls);
    auto* box = e.AddComponent<eng::BoxCollider>();
    box->SetSize(limb->size);
    box->SetCenter(limb->center);
  }
  // Joints once every limb has its body, so a limb may hang from one listed after it.
  for (RagdollLimb* limb : made) {
    eng::Entity& e = limb->GetEntity();
    if (eng::Entity* worn = limb->carry.Get(); worn && worn != &e) worn->SetParent(&e, true);
    const RagdollLimb* parent = limb->joinedTo.Get();
    eng::RigidBody* other = parent ? parent->GetEntity().Get<eng::RigidBody>() : nullptr;
    if (!other || parent == limb) continue;
    auto* joint = e.AddComponent<eng::BallJoint>();
    joint->connectedBody = other;
    joint->anchor = limb->anchor;
    joint->axis = limb->axis;
    joint->swingLimit = limb->swingLimit;
    joint->twistLimit = limb->twistLimit;
  }
  root.SetActiveSelf(wasActive);
  // Something to land on: a static slab whose top is level with the character's feet, shared by
  // the characters that collapse around the same place (a crowd makes one).
  static eng::Ref<eng::Entity> lastFloor;
  const eng::Vec3 feet = GetTransform().Position();
  const eng::Entity* near = lastFloor.Get();
  const eng::Vec3 offset = near ? near->GetTransform().Position() + eng::Vec3{0, 0.5f, 0} - feet : eng::Vec3{};
  if (!near || near->IsGoingAway() || std::fabs(offset.y) > 0.05f || std::fabs(offset.x) > kFloorSize / 4 ||
      std::fabs(offset.z) > kFloorSize / 4) {
    eng::Entity* floor = GetEngine().CreateEntity("RagdollFloor");
    floor->GetTransform().SetPosition(feet - eng::Vec3{0, 0.5f, 0});
    floor->AddComponent<eng::BoxCollider>()->SetSize({kFloorSize, 1, kFloorSize});
    lastFloor = floor;
  }
  ragdollColliders.clear();
  ragdollRigidbodies.clear();
  collidersFound_ = bodiesFound_ = false;
}

void RagdollBase::ActivateRagdoll() {
  BuildLimbs();
  if (eng::Animator* a = Animator()) a->SetEnabled(false);
  SetRigidbodies(false, true);
  SetColliders(true, true);
  ShowPieces(true);
  isRagdollActive_ = true;
}

void RagdollBase::DisableRagdoll() {
  if (eng::Animator* a = Animator()) a->SetEnabled(true);
  SetRigidbodies(true, false);
  SetColliders(false, false);
  ShowPieces(false);
  isRagdollActive_ = false;
}

void RagdollBase::ShowPieces(bool ragdoll) {
  if (!ragdollRoot) return;
  bool pieces = false;
  for (RagdollLimb* limb : ragdollRoot->FindAllInDescendants<RagdollLimb>(false))
    if (eng::Entity* piece = limb->piece.Get()) {
      piece->SetActiveSelf(ragdoll);
      pieces = true;
    }
  // A figure with no pieces to stand in for it stays drawn.
  if (eng::MeshRenderer* f = figure.Get(); f && pieces) f->SetEnabled(!ragdoll);
}

void RagdollBase::AddForceToRagdollObject(eng::Vec3 direction, float force) {
  for (const auto& b : RagdollRigidbodies()) {
    eng::RigidBody* body = b.Get();
    if (!body) continue;
    // A limb made this frame joins the physics world at the next step: it carries the change of
    // velocity the impulse gives until then.
    if (body->InWorld()) body->AddImpulse(direction * force);
    else if (body->Mass() > 0) body->SetVelocity(body->Velocity() + direction * (force / body->Mass()));
    // A limb described by a RagdollLimb may also tumble over, head first, the way it is pushed.
    if (const RagdollLimb* limb = body->GetEntity().Get<RagdollLimb>(); limb && limb->tumble != 0) {
      const eng::Vec3 axis = eng::Cross(eng::Vec3::Up(), direction);
      body->SetAngularVelocity(body->AngularVelocity() + axis * (limb->tumble * force));
    }
  }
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

void RagdollLimb::Register(eng::TypeRegistry& types) {
  types.AddComponentType<RagdollLimb>("RagdollLimb")
      .Field("size", &RagdollLimb::size)
      .Field("center", &RagdollLimb::center)
      .Field("mass", &RagdollLimb::mass)
      .Field("tumble", &RagdollLimb::tumble)
      .Field("touchesOtherRagdolls", &RagdollLimb::touchesOtherRagdolls)
      .Field("joinedTo", &RagdollLimb::joinedTo)
      .Field("anchor", &RagdollLimb::anchor)
      .Field("axis", &RagdollLimb::axis)
      .Field("swingLimit", &RagdollLimb::swingLimit)
      .Field("twistLimit", &RagdollLimb::twistLimit)
      .Field("piece", &RagdollLimb::piece)
      .Field("carry", &RagdollLimb::carry);
}

void RagdollBase::Register(eng::TypeRegistry& types) {
  types.AddComponentType<RagdollBase>("RagdollBase")
      .Field("ragdollRoot", &RagdollBase::ragdollRoot)
      .Field("figure", &RagdollBase::figure);
}

}  // namespace game
