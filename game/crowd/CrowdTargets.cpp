// Registration of the crowd's callback bases.
#include "game/crowd/CrowdTargets.h"

#include "platform/data/TypeRegistry.h"

namespace game {

void RegisterCrowdTargets(eng::TypeRegistry& types) {
  types.AddComponentType<WallTarget>("WallTarget").Field("wallHp", &WallTarget::wallHp);
  types.AddComponentType<WallSequenceFlag>("WallSequenceFlag").Field("wallSequence", &WallSequenceFlag::wallSequence);
}

}  // namespace game
