// The ragdoll of a character that collapses when the stage fails.
#include "game/crowd/RagdolController.h"

#include "game/core/GameManager.h"
#include "game/core/Managers.h"
#include "platform/core/Engine.h"
#include "platform/core/Entity.h"
#include "platform/data/TypeRegistry.h"

namespace game {

void RagdolController::FreeFall() { ActivateRagdoll(); }

void RagdolController::RagdollWithForce(eng::Vec3 direction, float force) {
  ActivateRagdoll();
  AddForceToRagdollObject(direction, force);
}

namespace {
// The characters that heard of a failure in the frame `heardFrame`, so far (forgotten when an
// engine is made).
uint64_t heardFrame = 0;
int heard = 0;
const bool kHeardReset = (eng::AddClassStateReset([] { heardFrame = 0, heard = 0; }), true);
}  // namespace

void RagdolController::OnFailed() {
  if (!isPlayer) return;
  const eng::Engine& engine = GetEngine();
  if (heardFrame != engine.FrameCount()) {
    heardFrame = engine.FrameCount();
    heard = 0;
  }
  const int wait = heard++ / kCollapsesPerFrame;
  if (wait == 0) {
    Collapse();
    return;
  }
  RunLater(static_cast<float>(wait) / 60.0f, [this] { Collapse(); });
}

void RagdolController::Collapse() {
  const eng::Vec3 forward = GetTransform().Forward();
  ActivateRagdoll();
  AddForceToRagdollObject(forward, kFailPush);
}

void RagdolController::OnCreated() {
  DisableRagdoll();
  SetBindingCondition(&ManagerRootPresent);
  BindWhileEnabled(InstanceEvent(&GameManager::OnStageFail), &RagdolController::OnFailed);
}

void RagdolController::Register(eng::TypeRegistry& types) {
  types.AddComponentType<RagdolController>("RagdolController")
      .Base<RagdollBase>()
      .Field("isPlayer", &RagdolController::isPlayer)
      .Operation("FreeFall", &RagdolController::FreeFall)
      .Operation("OnFailed", &RagdolController::OnFailed);
}

}  // namespace game
