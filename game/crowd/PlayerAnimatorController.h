// PlayerAnimatorController: feeds the animator of a walking character its "WalkSpeed", the
// horizontal speed of its body divided by the walker's reference speed (0 when that speed is 0
// or less), every frame.
#pragma once

#include "platform/core/Component.h"

namespace eng {
class Animator;
class RigidBody;
class TypeRegistry;
class Walker;
}  // namespace eng

namespace game {

class PlayerAnimatorController : public eng::Component {
 public:
  float walkSpeed = 0;  // the last ratio computed

  void SetWalkAnimations();
  void PlayDeathAnimation();

  eng::RigidBody* Rb();
  eng::Walker* Walker();
  eng::Animator* Animator();

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnFrame() override { SetWalkAnimations(); }

 private:
  eng::Ref<eng::RigidBody> rb;
  eng::Ref<eng::Walker> walker;
  eng::Ref<eng::Animator> animator;
};

}  // namespace game
