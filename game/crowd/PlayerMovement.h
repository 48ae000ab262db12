// PlayerMovement: carries the crowd root along the track. Once the level starts it runs forward
// at moveSpeed units per second (at most one unit a frame) and follows the finger sideways (the
// drag delta of OrthoMovement times swipeSpeed) inside the x-range of its lane; it freezes when
// the stage fails, hands over to navigation and the finish camera at the finish line, and takes
// the idle pose when the level is complete. A missing animator, body or virtual camera skips only
// the step that needs it. A wall the crowd's body runs into holds the run until the wall bursts
// (the crowd still follows the finger sideways); after a failed stage the body stands still.
#pragma once

#include <cstdint>
#include <vector>

#include "game/crowd/CrowdTargets.h"
#include "platform/core/Component.h"

namespace eng {
class Animator;
class RigidBody;
class TypeRegistry;
class VirtualCamera;
}  // namespace eng

namespace game {

class OrthoMovement;

// The lane whose x-range applies.
enum class MovementType : int32_t { Left = 0, Right = 1 };

// A marker component of the crowd subsystem; no fields, no behaviour.
class MovementState : public eng::Component {};

class PlayerMovement : public eng::Component {
 public:
  MovementType movementType = MovementType::Left;
  eng::Ref<OrthoMovement> Ortho;  // the OrthoMovement of the same entity, found when created
  eng::Ref<eng::VirtualCamera> cvcFirst;
  eng::Ref<eng::VirtualCamera> cvcSecond;
  float moveSpeed = 0;
  float clampXLeftMax = 0;
  float clampXLeftMin = 0;
  float clampXRightMax = 0;
  float clampXRightMin = 0;
  float swipeSpeed = 1;
  int32_t maxSpeed = 13;
  bool obstacleCollide = false;
  bool isStopped = false;

  // The crowd root's rigid body (looked up again once the cached one is destroyed).
  eng::RigidBody* Rigidbody();
  // Every animator of the entity and its descendants, inactive ones included, gathered once.
  const std::vector<eng::Ref<eng::Animator>>& Animator();

  void SetAnimation();
  void OnFinishInvoke();
  // Holds the forward run while `wall` stands (its soldiers are on their way to break it).
  void BlockAt(WallTarget& wall) { blockingWall = &wall; }
  bool Blocked() const;
  // The run has started and no wall has stopped it.
  bool IsRunning() const { return isGameStarted && !obstacleCollide; }

  // The lane clamp: below min gives min, otherwise above max gives max (also when min > max).
  static float ClampToLane(float x, float min, float max);

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;
  void OnFrame() override;

 private:
  void StartRun();
  void StopRun();
  // The crowd root's animator (element 0 of Animator()), or nullptr.
  eng::Animator* RootAnimator();

  eng::Ref<eng::RigidBody> rigidbody;
  eng::Ref<WallTarget> blockingWall;
  std::vector<eng::Ref<eng::Animator>> animator;
  bool animatorGathered_ = false;
  float offSetX = 0;
  bool isGameStarted = false;
};

}  // namespace game
