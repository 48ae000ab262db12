// A character's walk to the boss.
#include "game/crowd/NavMeshController.h"

#include "game/core/GameManager.h"
#include "game/crowd/PlayerMovement.h"
#include "game/crowd/CrowdTargets.h"
#include "platform/animator/Animator.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Bodies.h"

namespace game {

// Steers a character to the first live WalkTarget and switches it between chasing and fighting by
// distance. The target, agent and animator are cached on first success, and a lookup that came
// back empty is tried again on the next call. Enabling prepares the body and the agent; each frame
// then compares the distance and either stops or sends the agent on.
void NavMeshController::OnCreated() {
  FindTarget();
  FindAgent();
  FindAnimator();
}

eng::Animator* NavMeshController::FindAnimator() {
  if (!_animator) _animator = GetEntity().FindInDescendants<eng::Animator>(true);
  return _animator.Get();
}

eng::Entity* NavMeshController::FindTarget() {
  if (!target)
    if (WalkTarget* boss = GetEngine().Live<WalkTarget>().First()) target = &boss->GetEntity();
  return target.Get();
}

eng::NavAgent* NavMeshController::FindAgent() {
  if (!_agent) _agent = GetEntity().Get<eng::NavAgent>();
  return _agent.Get();
}

void NavMeshController::FightAnimation(bool value) {
  if (eng::Animator* a = _animator.Get()) a->SetBool("Attack", value);
}

void NavMeshController::OnEnabled() {
  // Physics must not push the body while the agent moves the same entity.
  if (eng::RigidBody* body = GetEntity().Get<eng::RigidBody>()) body->SetKinematic(true);
  eng::NavAgent* agent = FindAgent();
  eng::Entity* t = FindTarget();
  if (agent && t && FindAnimator()) {
    agent->SetEnabled(true);
    agent->SetDestination(t->GetTransform().Position());
  }
  // The component can be enabled more than once; the flag keeps the stage listener from being
  // added again each time.
  if (!listening_)
    if (GameManager* gm = GameManager::Instance()) {
      gm->OnStageSuccess.AddListener(this, &NavMeshController::FreezeCrowdRoot);
      listening_ = true;
    }
}

void NavMeshController::FreezeCrowdRoot() {
  // Soldiers carry this controller too, but only the entity with a PlayerMovement, the crowd root,
  // has its animator frozen on success.
  if (!GetEntity().Get<PlayerMovement>()) return;
  if (eng::Animator* a = _animator.Get()) a->SetEnabled(false);
}

void NavMeshController::OnFrame() {
  eng::Entity* t = FindTarget();
  eng::NavAgent* agent = FindAgent();
  if (!t || !agent || !FindAnimator()) return;
  if (!agent->Enabled()) agent->SetEnabled(true);
  const eng::Vec3 goal = t->GetTransform().Position();
  eng::Transform& self = GetTransform();
  if (eng::Distance(self.Position(), goal) <= kFightDistance) {
    agent->Stop();  // a zero velocity alone would not keep a crowd agent still
    const eng::Vec3 look = goal - self.Position();
    // A goal almost on top of the character (closer than 0.0001 units) gives no usable direction,
    // so the old rotation is kept.
    if (look.LengthSquared() > 1e-8f) self.SetRotation(eng::Quat::LookRotation(look, eng::Vec3::Up()));
    FightAnimation(true);
  } else {
    FightAnimation(false);
    // Undoes the Stop of an earlier fight once the target is out of reach again; the goal is then
    // sent anew each frame because the target may move.
    if (agent->IsStopped()) agent->Resume();
    agent->SetDestination(goal);
  }
}

void NavMeshController::Register(eng::TypeRegistry& types) {
  types.AddComponentType<NavMeshController>("NavMeshController")
      .Field("_animator", &NavMeshController::_animator)
      .Operation("FightAnimation", &NavMeshController::FightAnimation);
}

}  // namespace game
