// PooledEffect: playing a handed-out burst and giving it back when it is over.
#include "game/pooling/PooledEffect.h"

#include "game/pooling/PoolingSystem.h"
#include "platform/core/Entity.h"
#include "platform/data/TypeRegistry.h"
#include "platform/particles/ParticleEffect.h"

namespace game {

float PooledEffect::Lifetime() const {
  if (lifetime > 0) return lifetime;
  const eng::ParticleEffect* effect = GetEntity().Get<eng::ParticleEffect>();
  return effect ? effect->duration : 0;
}

void PooledEffect::Initilize() {
  // Handed out while its owner entity is being activated: the sequence belongs to this component,
  // so it stops if the copy is deactivated (given back) before it ends.
  StartSequence(GiveBackLater(Lifetime()));
}

eng::Sequence PooledEffect::GiveBackLater(float seconds) {
  co_await eng::WaitSeconds{seconds};
  if (PoolingSystem* pool = PoolingSystem::Instance()) pool->DestroyAPS(&GetEntity());
}

void PooledEffect::Register(eng::TypeRegistry& types) {
  types.AddComponentType<PooledEffect>("PooledEffect").Field("lifetime", &PooledEffect::lifetime);
}

}  // namespace game
