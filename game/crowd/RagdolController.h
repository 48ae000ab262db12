// RagdolController: a character that starts animated and, when it is a player character
// (isPlayer), collapses as a ragdoll with a forward push of 8 on every limb when the stage fails.
#pragma once

#include "game/crowd/RagdollBase.h"

namespace game {

class RagdolController : public RagdollBase {
 public:
  static constexpr float kFailPush = 8;

  bool isPlayer = false;

  void FreeFall();
  void RagdollWithForce(eng::Vec3 direction, float force);
  void OnFailed();

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override { DisableRagdoll(); }
  void OnEnabled() override;
  void OnDisabled() override;
};

}  // namespace game
