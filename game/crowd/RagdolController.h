// RagdolController: a character that starts animated and, when it is a player character
// (isPlayer), collapses as a ragdoll with a forward push of 8 on every limb when the stage fails.
// A crowd that fails together collapses over a few frames: at most kCollapsesPerFrame characters
// start their ragdolls in the frame of the failure, the next as many one frame later, and so on,
// in the order they heard of it (making a ragdoll's limb bodies and joints takes time).
#pragma once

#include "game/crowd/RagdollBase.h"

namespace game {

class RagdolController : public RagdollBase {
 public:
  static constexpr float kFailPush = 8;
  static constexpr int kCollapsesPerFrame = 40;

  bool isPlayer = false;

  void FreeFall();
  void RagdollWithForce(eng::Vec3 direction, float force);
  void OnFailed();
  // The push of a failed stage, now.
  void Collapse();

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;
};

}  // namespace game
