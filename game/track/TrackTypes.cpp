// Registration of the track's types, in one place.
#include "game/track/TrackTypes.h"

#include "game/crowd/NavMeshController.h"
#include "game/crowd/PlayerAnimatorController.h"
#include "game/crowd/RagdolController.h"
#include "game/track/Boss.h"
#include "game/track/Gate.h"
#include "game/track/LevelSeed.h"
#include "game/track/Portal.h"
#include "game/track/Wall.h"

namespace game {

// Passes one type registry through the Register functions of the track's gates, walls, portals and
// level seed, then the finish and character components. Nothing is kept between the calls, so a
// new component type needs its own call or a place inside one of these.
void RegisterTrackTypes(eng::TypeRegistry& types) {
  Gate::Register(types);
  GateManager::Register(types);
  LevelSeed::Register(types);
  Wall::Register(types);
  WallManager::Register(types);
  // Covers LeftPortal and RightPortal as well, so they have no calls of their own.
  Portal::Register(types);
  PortalActivator::Register(types);
  PortalPhysicsListener::Register(types);
  Finishline::Register(types);
  BossCharacter::Register(types);
  EndGameConfettiController::Register(types);
  NavMeshController::Register(types);
  RagdollBase::Register(types);
  RagdollLimb::Register(types);
  RagdolController::Register(types);
  PlayerAnimatorController::Register(types);
}

}  // namespace game
