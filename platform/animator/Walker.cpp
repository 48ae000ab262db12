// The walker module: each live walker's ground speed from its position a frame apart.
#include "platform/animator/Walker.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"

namespace eng {

// Derives each live walker's ground speed from two successive positions; enabling or disabling
// drops the stored sample, so a jump made while disabled is not counted as movement.
void Walker::OnEnabled() {
  sampled_ = false;
  currentSpeed_ = 0;
}

void Walker::OnDisabled() {
  sampled_ = false;
  currentSpeed_ = 0;
}

void WalkerModule::RegisterTypes(TypeRegistry& types) {
  types.AddComponentType<Walker>("Walker").Field("movementSpeed", &Walker::movementSpeed);
}

void WalkerModule::AnimationStage(Engine& engine, float dt) {
  for (Walker* w : engine.Live<Walker>()) {
    const Vec3 p = w->GetTransform().Position();
    // Moving 3 in x and 4 in z over 0.5 s gives 10. Without time passing, the old speed stays.
    if (w->sampled_ && dt > 0) {
      const float dx = p.x - w->lastPosition_.x, dz = p.z - w->lastPosition_.z;
      w->currentSpeed_ = std::sqrt(dx * dx + dz * dz) / dt;
    }
    w->lastPosition_ = p;
    w->sampled_ = true;
  }
}

}  // namespace eng
