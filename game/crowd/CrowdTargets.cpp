// Registration of the crowd's callback bases.
#include "game/crowd/CrowdTargets.h"

#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"

namespace game {

// Switches on a character's own navigation and registers the base types the crowd calls back into.
// The controller is recognised by its registered type name, so nothing here depends on its class;
// an entity without one is left as it was.
void EnableNavigation(eng::Entity& entity) {
  const eng::TypeRegistry& types = eng::Engine::Current().Types();
  for (const auto& owned : entity.Components()) {
    eng::Component& c = *owned;
    if (types.NameOf(typeid(c)) == "NavMeshController") c.SetEnabled(true);
  }
}

void RegisterCrowdTargets(eng::TypeRegistry& types) {
  types.AddComponentType<WallTarget>("WallTarget").Field("wallHp", &WallTarget::wallHp);
  types.AddComponentType<WallSequenceFlag>("WallSequenceFlag").Field("wallSequence", &WallSequenceFlag::wallSequence);
}

}  // namespace game
