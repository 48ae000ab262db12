// Collectables: a Collector on the collecting side finds the ICollectable on what it touched and
// collects it; CollectableBase, the standard gem, plays its pickup effect, adds one to the stored
// "Coin" count and announces the pickup (EventManager.OnGemCollected). A gem is collected once:
// it then hides (its entity is deactivated), so later contacts find nothing to collect.
#pragma once

#include <memory>

#include "platform/core/Component.h"
#include "platform/data/Asset.h"
#include "platform/physics/Bodies.h"

namespace eng {
class Entity;
class TypeRegistry;
}  // namespace eng

namespace game {

class Collector;

class ICollectable {
 public:
  virtual ~ICollectable() = default;
  virtual void Collect(Collector& collector) = 0;
};

// On a trigger or collision that begins, looks for an ICollectable on the other collider's entity
// or, failing that, on its active descendants (depth-first), and collects it.
class Collector : public eng::Component, public eng::ContactReceiver {
 public:
  void OnTriggerEnter(eng::Collider& other) override;
  void OnCollisionEnter(const eng::Collision& collision) override;

  static void Register(eng::TypeRegistry& types);

 private:
  void CollectFrom(eng::Entity& touched);
};

class CollectableBase : public eng::Component, public ICollectable {
 public:
  // A pickup effect made at the gem's place with no parent; its root's particle effect destroys it
  // when its play ends. A template without a particle effect is destroyed kEffectLifetime seconds
  // after it was made.
  std::shared_ptr<eng::Template> CollectEffectTemplate;
  static constexpr float kEffectLifetime = 2.0f;

  void Collect(Collector& collector) override;
  bool IsCollected() const { return collected_; }

  static void Register(eng::TypeRegistry& types);

 private:
  bool uiCollectEffect = false;  // count one gem and announce it
  bool collected_ = false;
};

}  // namespace game
