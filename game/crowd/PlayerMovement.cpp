// The crowd root's run: forward motion, the sideways follow inside the lane, and the hand-overs.
#include "game/crowd/PlayerMovement.h"

#include <algorithm>
#include <cmath>

#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/core/LevelManager.h"
#include "game/core/Managers.h"
#include "game/crowd/CrowdTargets.h"
#include "game/crowd/OrthoMovement.h"
#include "platform/animator/Animator.h"
#include "platform/camera/CameraRig.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/physics/Bodies.h"

namespace game {

// Moves the crowd root each frame, first sideways to a clamped target x and then forward. The
// level start event releases the body and the run; a failed stage, a standing wall or isStopped
// holds back part or all of the movement. The finish event swaps the cameras, disables this
// component and enables navigation. The sideways target is kept apart from the transform, so drag
// deltas add up in it from frame to frame.
float PlayerMovement::ClampToLane(float x, float min, float max) {
  if (x < min) return min;
  if (x > max) return max;
  return x;
}

eng::RigidBody* PlayerMovement::Rigidbody() {
  if (!rigidbody) rigidbody = GetEntity().Get<eng::RigidBody>();
  return rigidbody.Get();
}

const std::vector<eng::Ref<eng::Animator>>& PlayerMovement::Animator() {
  if (!animatorGathered_) {
    // Set before the search, so an entity without animators is not searched on every call.
    // Animators added to the crowd later, such as those of new soldiers, do not join the list.
    animatorGathered_ = true;
    for (eng::Animator* a : GetEntity().FindAllInDescendants<eng::Animator>(true)) animator.emplace_back(a);
  }
  return animator;
}

eng::Animator* PlayerMovement::RootAnimator() {
  const auto& all = Animator();
  return all.empty() ? nullptr : all.front().Get();
}

void PlayerMovement::SetAnimation() {
  if (eng::Animator* a = RootAnimator()) {
    a->SetBool("Move", false);
    a->SetBool("Idle", true);
  }
}

void PlayerMovement::OnFinishInvoke() {
  if (eng::VirtualCamera* first = cvcFirst.Get()) first->GetEntity().SetActiveSelf(false);
  if (eng::VirtualCamera* second = cvcSecond.Get()) second->GetEntity().SetActiveSelf(true);
  // Disabling comes before navigation starts, so the run and the agent do not both move the root.
  SetEnabled(false);
  EnableNavigation(GetEntity());
}

void PlayerMovement::StartRun() {
  if (eng::RigidBody* body = Rigidbody()) body->SetKinematic(false);
  isGameStarted = true;
  if (eng::Animator* a = RootAnimator()) a->SetBool("Move", true);
}

void PlayerMovement::StopRun() {
  if (eng::Animator* a = RootAnimator()) a->SetBool("Move", false);
  // OnFrame stops writing the position from now on, and IsRunning turns false.
  obstacleCollide = true;
  // A dynamic body pressed against the wall that failed the stage would be pushed back by it.
  if (eng::RigidBody* body = Rigidbody()) body->SetKinematic(true);
}

bool PlayerMovement::Blocked() const {
  const WallTarget* wall = blockingWall.Get();
  return wall && wall->Standing();
}

void PlayerMovement::OnCreated() {
  movementType = MovementType::Left;
  // The run starts in the left lane at maxSpeed, whatever moveSpeed and movementType held before.
  moveSpeed = static_cast<float>(maxSpeed);
  Ortho = GetEntity().Get<OrthoMovement>();
  // Starting from the present x keeps the first frame from pulling the root towards x = 0.
  offSetX = GetTransform().Position().x;
  SetBindingCondition(&ManagerRootPresent);
  BindWhileEnabled(InstanceEvent(&LevelManager::OnLevelStart), &PlayerMovement::StartRun);
  BindWhileEnabled(&EventManager::OnFinish, &PlayerMovement::OnFinishInvoke);
  BindWhileEnabled(&EventManager::OnLevelComplete, &PlayerMovement::SetAnimation);
  BindWhileEnabled(InstanceEvent(&GameManager::OnStageFail), &PlayerMovement::StopRun);
}

void PlayerMovement::OnFrame() {
  if (!isGameStarted || isStopped) return;
  float min = 0, max = 0;
  if (movementType == MovementType::Left) {
    min = clampXLeftMin;
    max = clampXLeftMax;
  } else if (movementType == MovementType::Right) {
    min = clampXRightMin;
    max = clampXRightMax;
  } else {
    // A value outside the enum has no lane; going on with the zero range would drag the root to x
    // = 0.
    return;
  }
  if (const OrthoMovement* ortho = Ortho.Get()) {
    const float dx = ortho->GetDirection().x * swipeSpeed;
    // NaN fails both comparisons in ClampToLane and would then stay in offSetX for good, so such a
    // delta is dropped.
    if (std::isfinite(dx)) offSetX = ClampToLane(offSetX + dx, min, max);
  }
  if (obstacleCollide) return;
  eng::Transform& t = GetTransform();
  eng::Vec3 p = t.Position();
  // Clamped again because offSetX can lie outside the range: there may be no OrthoMovement, or the
  // lane may have changed since the last drag.
  p.x = ClampToLane(offSetX, min, max);
  t.SetPosition(p);
  // The sideways position is already written, which is why a blocked crowd still follows the
  // finger.
  if (Blocked()) return;
  blockingWall = nullptr;
  // At speed 13 a frame of 1/60 s moves about 0.22 units; one of 0.1 s would move 1.3 and is cut
  // to 1.
  const float step = std::clamp(GetEngine().DeltaTime() * moveSpeed, 0.0f, 1.0f);
  t.SetPosition(p + t.Forward() * step);
}

void PlayerMovement::Register(eng::TypeRegistry& types) {
  types.AddEnumType<MovementType>("MovementType", {{"Left", 0}, {"Right", 1}});
  types.AddComponentType<MovementState>("MovementState");
  types.AddComponentType<PlayerMovement>("PlayerMovement")
      .Field("movementType", &PlayerMovement::movementType)
      .Field("cvcFirst", &PlayerMovement::cvcFirst)
      .Field("cvcSecond", &PlayerMovement::cvcSecond)
      .Field("moveSpeed", &PlayerMovement::moveSpeed)
      .Field("clampXLeftMax", &PlayerMovement::clampXLeftMax)
      .Field("clampXLeftMin", &PlayerMovement::clampXLeftMin)
      .Field("clampXRightMax", &PlayerMovement::clampXRightMax)
      .Field("clampXRightMin", &PlayerMovement::clampXRightMin)
      .Field("swipeSpeed", &PlayerMovement::swipeSpeed)
      .Field("maxSpeed", &PlayerMovement::maxSpeed)
      .Field("obstacleCollide", &PlayerMovement::obstacleCollide)
      .Field("isStopped", &PlayerMovement::isStopped)
      .Operation("SetAnimation", &PlayerMovement::SetAnimation)
      .Operation("OnFinishInvoke", &PlayerMovement::OnFinishInvoke);
}

}  // namespace game
