// A level's own random generator. A level scene whose root entity carries a LevelSeed draws its
// gate placements, gate numbers and wall hit points from a generator seeded by `seed` when the
// level loads, so the level is the same for every player and on every retry. A level without one
// draws them from the engine's generator, as the rest of the game does.
#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/services/Random.h"

namespace eng {
class TypeRegistry;
}  // namespace eng

namespace game {

class LevelSeed : public eng::Component {
 public:
  int32_t seed = 1;

  // The level's generator, seeded with `seed` on first use (the scene's fields are all set by then).
  eng::Random& Rng();

  static void Register(eng::TypeRegistry& types);

 private:
  bool seeded_ = false;
  eng::Random rng_;
};

// Where a component of a level draws its layout from: the LevelSeed on a root entity of its own
// scene, or else the engine's generator.
eng::Random& LevelRng(const eng::Component& drawer);

}  // namespace game
