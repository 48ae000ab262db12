// The ragdoll of a character that collapses when the stage fails.
#include "game/crowd/RagdolController.h"

#include "game/core/GameManager.h"
#include "game/core/Managers.h"
#include "platform/core/Entity.h"
#include "platform/data/TypeRegistry.h"

namespace game {

void RagdolController::FreeFall() { ActivateRagdoll(); }

void RagdolController::RagdollWithForce(eng::Vec3 direction, float force) {
  ActivateRagdoll();
  AddForceToRagdollObject(direction, force);
}

void RagdolController::OnFailed() {
  if (!isPlayer) return;
  const eng::Vec3 forward = GetTransform().Forward();
  ActivateRagdoll();
  AddForceToRagdollObject(forward, kFailPush);
}

void RagdolController::OnEnabled() {
  if (!ManagerRootPresent()) return;
  if (GameManager* gm = GameManager::Instance()) gm->OnStageFail.AddListener(this, &RagdolController::OnFailed);
}

void RagdolController::OnDisabled() {
  if (!ManagerRootPresent()) return;
  if (GameManager* gm = GameManager::Instance()) gm->OnStageFail.RemoveListener(this, &RagdolController::OnFailed);
}

void RagdolController::Register(eng::TypeRegistry& types) {
  types.AddComponentType<RagdolController>("RagdolController")
      .Base<RagdollBase>()
      .Field("isPlayer", &RagdolController::isPlayer)
      .Operation("FreeFall", &RagdolController::FreeFall)
      .Operation("OnFailed", &RagdolController::OnFailed);
}

}  // namespace game
