// Walker: the movement speed of a walking character, for animation and game code. The designer
// sets the reference speed; the current speed is how fast the entity actually moves over the
// ground, whatever moves it (a navigation agent, a body, a tween, game code). The walker module
// measures every live walker once a frame, first in the animation stage.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Module.h"
#include "platform/math/Vec.h"

namespace eng {

class Walker : public Component {
 public:
  float movementSpeed = 6.0f;  // reference walking speed, units per second

  // Horizontal speed (x and z; height changes do not count) over the last completed frame,
  // measured at the start of the animation stage. 0 in the frame the walker is enabled.
  float CurrentSpeed() const { return currentSpeed_; }

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  friend class WalkerModule;
  bool sampled_ = false;
  Vec3 lastPosition_{};
  float currentSpeed_ = 0;
};

class WalkerModule : public EngineModule {
 public:
  void RegisterTypes(TypeRegistry& types) override;
  void AnimationStage(Engine& engine, float dt) override;
};

}  // namespace eng
