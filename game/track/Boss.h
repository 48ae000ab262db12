// The end of a level: the finish line raises EventManager.OnFinish once; the boss takes every
// soldier as a target and, 2 s later, fights: it loses 0.35 health every fight frame (a boss at
// 100 dies on the 286th), turns to and smashes the soldiers in reach (its attack clip's events
// SetRotationNextSoldier and ExplodeSoldiers), wins the stage for the player when its health runs
// out and fails it when no target is left. The confetti plays on stage success.
#pragma once

#include <functional>
#include <vector>

#include "game/crowd/CrowdTargets.h"
#include "game/crowd/PhysicsListeners.h"
#include "platform/core/Component.h"

namespace eng {
class Animator;
class Entity;
class Image;
class Transform;
class TypeRegistry;
}  // namespace eng

namespace game {

class Finishline : public eng::Component, public ITriggerEnter<eng::Entity&> {
 public:
  void TriggerEnter(eng::Entity& other) override;
  bool Crossed() const { return hasCollied; }

  static void Register(eng::TypeRegistry& types);

 private:
  bool hasCollied = false;
};

class BossCharacter : public WalkTarget {
 public:
  static constexpr float kDrainPerFrame = 0.35f;
  static constexpr float kFullHealth = 100;
  static constexpr float kFightDelay = 2;
  static constexpr float kReach = 2;
  static constexpr float kSmashRadius = 1;
  static constexpr float kTurnSeconds = 0.1f;

  float health = kFullHealth;
  // The health the bar shows as full (fill = health / fullHealth); a level whose boss starts above
  // 100 sets it to that health, so the bar drains from the first blow.
  float fullHealth = kFullHealth;
  eng::Ref<eng::Image> healthBar;
  // The bar (the health bar's parent entity, on a canvas) shows only from the finish line on, and
  // then sits this many world units over the boss's feet (0: where the canvas puts it).
  float barAbove = 4.4f;
  std::vector<eng::Ref<eng::Entity>> allTargets;  // the soldiers it can attack

  void InitiateAttack();
  void SetRotationNextSoldier();
  void ExplodeSoldiers();
  // The nearest live target (earlier wins a tie); destroyed targets are dropped from the list.
  eng::Entity* GetClosestEnemy(std::vector<eng::Ref<eng::Entity>>& enemies);

  bool ReadyToAttack() const { return readyToAttack; }
  eng::Entity* CurrentTarget() const { return currentTarget.Get(); }
  int FightFrames() const { return fightFrames_; }

  // Once a second of the fight the health is reported on the diagnostics channel as
  // {"boss": "health", "value": health}.

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;
  void OnFrame() override;

 private:
  void StartFight() { readyToAttack = true; }
  void SetAttack(bool value);
  void CrowdDefeated();
  void PlaceHealthBar();

  eng::Ref<eng::Entity> currentTarget;
  bool readyToAttack = false;
  bool barShown_ = false;
  eng::Ref<eng::Animator> _animator;
  int fightFrames_ = 0;
  static constexpr double kReportSlack = 1e-4;  // frame times that add up to a second by rounding
  double fightSeconds_ = 0;
  double nextReport_ = 1;
};

class EndGameConfettiController : public eng::Component {
 public:
  // When above 0, the effect's entity goes under the main camera (one of its own scene), this many
  // units in front of it and a third of that above the view's centre, turned as the camera is, as
  // it plays: the confetti falls across the view wherever the camera stands or moves. At 0 it plays
  // where it was placed.
  float inFrontOfCamera = 0;

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;

 private:
  void Play();
};

}  // namespace game
