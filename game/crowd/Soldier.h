// Soldier: one member of the crowd. It shows the weapons the crowd picked up, plays the fly and
// dance poses, and breaks walls: launched through LaunchToWall, it flies in a straight line into
// the wall, bursts there ("OrangeExplosion"), takes one hit point off the wall, leaves the crowd's
// list and is destroyed. A soldier is launched at most once; the launch ends its formation glide.
// Its animator's "Move" follows the crowd's run (on from the level's start, or at once when it
// joins a running crowd; off when the stage fails), so the soldier is drawn running.
#pragma once

#include "game/core/Event.h"
#include "platform/core/Component.h"
#include "platform/tween/Tween.h"

namespace eng {
class Animator;
class Entity;
class TypeRegistry;
}  // namespace eng

namespace game {

class PlayerSoldier;
class WallTarget;

class Soldier : public eng::Component {
 public:
  Event<WallTarget*> LaunchToWall{"Soldier.LaunchToWall"};
  eng::Ref<eng::Entity> axe;
  eng::Ref<eng::Entity> sword;

  // 1 shows the sword, 0 the axe; nothing is ever hidden.
  void EnableWeapon(int weaponIndex);
  // Launched at a wall and not yet arrived.
  bool IsFlying() const { return launched_; }

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;
  void OnEnabled() override;
  void OnDestroyed() override;

 private:
  friend class PlayerSoldier;
  void MoveTowardsWall(WallTarget* wall);
  void Arrive(eng::Ref<WallTarget> wall);
  void SetAnimatorFly();
  void SetDance();
  // The soldier's own animator runs while the crowd runs (drawn as the run cycle).
  void StartRunning();
  void StopRunning();

  eng::Ref<eng::Animator> _animator;
  eng::Tween glide_;  // the glide into its formation slot (PlayerSoldier)
  bool launched_ = false;
};

}  // namespace game
