// Walls: blocks on the track with hit points (3 to 9, an obstacle 1) shown on a label. The crowd
// entering the wall's trigger throws one soldier per hit point at it; each arriving soldier takes
// one point; at 0 the wall bursts ("WallExplosion", its pieces fly). The crowd's body touching a
// wall that has more hit points than the crowd has soldiers fails the stage. WallManager lays the
// wall sections out along the track in a random order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "game/crowd/CrowdTargets.h"
#include "game/crowd/PhysicsListeners.h"
#include "platform/data/Asset.h"

namespace eng {
class BoxCollider;
class Entity;
class Label;
class MeshRenderer;
class RigidBody;
class TypeRegistry;
}  // namespace eng

namespace game {

class PlayerSoldier;

inline constexpr const char* kWallTooStrongLine = "玩家数量小于墙血量";

class Wall : public WallTarget, public ITriggerEnter<eng::Entity&>, public ICollisionEnter<eng::Entity&> {
 public:
  static constexpr int kHpMin = 3, kHpMax = 9;

  bool isObstacle = false;
  eng::Ref<eng::Entity> pieceObject;
  // A level's own range for the hit points (both 0: kHpMin..kHpMax); hpMin = hpMax sets them.
  int32_t hpMin = 0;
  int32_t hpMax = 0;

  void TriggerEnter(eng::Entity& other) override;
  void CollisionEnter(eng::Entity& other) override;
  void Init();
  // The range the hit points are drawn from: [hpMin, hpMax] when the level sets one (at least 1),
  // else kHpMin..kHpMax.
  std::pair<int, int> HpRange() const;
  // One hit: sound 1, one point off (the label never goes below 0), a burst on the hit that takes
  // the points from above 0 to 0 or below.
  void TakeDamage() override;

  bool HasCollided() const { return hasCollided; }
  bool HasExploded() const { return exploded_; }
  bool Standing() const override { return !exploded_ && wallHp > 0; }
  eng::Label* HpText() const { return wallHpText.Get(); }

  // Every change of a wall's hit points is reported on the diagnostics channel as
  // {"wall": scene name + entity path, "hp": hit points}.

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;

 private:
  void Explode();
  void DisableColliders();
  void ShowHp();
  void ReportHp();

  eng::Ref<eng::Label> wallHpText;
  eng::Ref<PlayerSoldier> _playerSoldier;
  std::vector<eng::Ref<eng::RigidBody>> pieces;
  std::vector<eng::Ref<eng::MeshRenderer>> renderer;
  std::vector<eng::Ref<eng::BoxCollider>> _colliders;
  bool hasCollided = false;
  bool exploded_ = false;
};

// Lays out copies of environmentTemplates (shuffled in place) at x = 0 from z = 5, 18 apart, once,
// when it is created, into its own scene. A missing template is passed over, its place kept.
class WallManager : public eng::Component {
 public:
  float distanceBetweenWalls = 18;
  float currentZ = 5;
  std::vector<std::shared_ptr<eng::Template>> environmentTemplates;

  void InitiateWalls();
  template <class List>
  static List& Shuffle(List& _list);

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override { InitiateWalls(); }
};

}  // namespace game

#include "game/crowd/PlayerSoldier.h"

template <class List>
List& game::WallManager::Shuffle(List& _list) {
  return PlayerSoldier::Shuffle(_list);
}
