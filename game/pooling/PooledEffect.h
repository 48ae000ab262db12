// PooledEffect: a one-shot effect that a pool hands out (a gate or wall burst, a soldier's splat).
// Each time it is handed out by its identifier it plays (its particle effect plays on becoming
// active) and, `lifetime` seconds later, gives its copy back to the pool, ready for the next
// burst. A lifetime of 0 or less means the length of the particle effect on the same entity.
// Given back early (a scene change), the pending give-back ends with the copy's deactivation.
#pragma once

#include "game/pooling/IPoolable.h"
#include "platform/core/Component.h"
#include "platform/core/Sequence.h"

namespace eng {
class TypeRegistry;
}

namespace game {

class PooledEffect : public eng::Component, public IPoolable {
 public:
  float lifetime = 0;

  void Initilize() override;
  void Dispose() override {}
  // The seconds a handed-out copy stays out.
  float Lifetime() const;

  static void Register(eng::TypeRegistry& types);

 private:
  eng::Sequence GiveBackLater(float seconds);
};

}  // namespace game
