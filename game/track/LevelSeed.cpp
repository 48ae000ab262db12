// The level's own random generator and the lookup of the generator a level's draw uses.
#include "game/track/LevelSeed.h"

#include "platform/core/Engine.h"
#include "platform/core/Entity.h"
#include "platform/core/Scene.h"
#include "platform/data/TypeRegistry.h"

namespace game {

eng::Random& LevelSeed::Rng() {
  if (!seeded_) {
    rng_.Seed(static_cast<uint32_t>(seed));
    seeded_ = true;
  }
  return rng_;
}

eng::Random& LevelRng(const eng::Component& drawer) {
  // Only the scene's root entities are looked at: a handful, and never a walk of the level.
  if (eng::Scene* scene = drawer.GetEntity().GetScene())
    for (const auto& root : scene->Roots())
      if (LevelSeed* levelSeed = root->Get<LevelSeed>()) return levelSeed->Rng();
  return drawer.GetEngine().Rng();
}

void LevelSeed::Register(eng::TypeRegistry& types) {
  types.AddComponentType<LevelSeed>("LevelSeed").Field("seed", &LevelSeed::seed);
}

}  // namespace game
