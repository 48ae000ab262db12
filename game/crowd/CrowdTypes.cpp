// Registration of the crowd's types, in one place.
#include "game/crowd/CrowdTypes.h"

#include "game/crowd/Collectables.h"
#include "game/crowd/CrowdTargets.h"
#include "game/crowd/CursorCPI.h"
#include "game/crowd/OrthoMovement.h"
#include "game/crowd/PhysicsListeners.h"
#include "game/crowd/PlayerMovement.h"
#include "game/crowd/PlayerSoldier.h"
#include "game/crowd/Soldier.h"

namespace game {

// Adds the crowd's component types to one registry by handing it to the registration function of
// each class in turn. The callback bases WallTarget and WallSequenceFlag come first, then
// movement, soldiers and slots, contact handling and the pointer image.
void RegisterCrowdTypes(eng::TypeRegistry& types) {
  RegisterCrowdTargets(types);
  OrthoMovement::Register(types);
  PlayerMovement::Register(types);
  Soldier::Register(types);
  GridItem::Register(types);
  PlayerSoldier::Register(types);
  PlayerPhysicsListener::Register(types);
  Collector::Register(types);
  CollectableBase::Register(types);
  CursorCPI::Register(types);
}

}  // namespace game
