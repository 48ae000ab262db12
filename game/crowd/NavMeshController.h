// NavMeshController: walks a character (the crowd root or a soldier) over the navigation mesh to
// the boss after the finish line, stops within fighting distance (2 units), faces the boss and
// plays the attack pose; out of reach again it chases on. Without a boss, an agent or an animator
// (the designer's, else the first on its entity or below) it does nothing and looks them up again
// each frame. The crowd root's body is made
// kinematic while navigation moves it.
#pragma once

#include "platform/core/Component.h"

namespace eng {
class Animator;
class Entity;
class NavAgent;
class TypeRegistry;
}  // namespace eng

namespace game {

class NavMeshController : public eng::Component {
 public:
  static constexpr float kFightDistance = 2.0f;

  void FightAnimation(bool value);
  eng::Entity* Target() const { return target.Get(); }

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;
  void OnEnabled() override;
  void OnFrame() override;

 private:
  eng::Entity* FindTarget();
  eng::NavAgent* FindAgent();
  eng::Animator* FindAnimator();
  void FreezeCrowdRoot();

  eng::Ref<eng::Entity> target;
  eng::Ref<eng::NavAgent> _agent;
  eng::Ref<eng::Animator> _animator;
  bool listening_ = false;
};

}  // namespace game
