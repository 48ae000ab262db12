// Portals: a left and a right portal carry the crowd from one lane to the other. Entering one
// pulses it and plays its effect; PortalActivator (on the crowd root) shrinks the crowd into the
// entered portal, lands it at the opposite one on the other lane, pins it to the lane's outer edge
// for 0.2 s and hands control back; the run camera turns to frame the new lane's middle. A
// cooldown (0.5 s the first time, 0.38 s after) keeps it from bouncing straight back; portals are
// switched off at the finish line. The crowd fades out as it goes into the portal and fades in
// again at the other one.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "game/crowd/CrowdTargets.h"
#include "game/crowd/PhysicsListeners.h"
#include "platform/physics/Bodies.h"

namespace eng {
class Entity;
class MeshRenderer;
class ParticleEffect;
class RigidBody;
class Transform;
class TypeRegistry;
}  // namespace eng

namespace game {

class OrthoMovement;
class PlayerMovement;
class PortalActivator;

class Portal : public eng::Component, public ITriggerEnter<eng::Entity&> {
 public:
  enum class PortalType : int32_t { Left = 0, Right = 1 };

  static constexpr float kPulseUp = 0.85f, kPulseDown = 0.75f, kPulseSeconds = 0.25f;

  eng::Ref<eng::ParticleEffect> particleToPlay;

  // Pulses, plays the effect and asks the crowd root to travel to `oppositePortal` (nothing when
  // there is no opposite portal or no travel controller; the pulse and effect still show).
  virtual void ActivatePortal(eng::Entity* oppositePortal);
  virtual void Init(PortalType portalType) { _portalType = portalType; }
  void Pulse();
  PortalType Type() const { return _portalType; }

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;

  PortalType _portalType = PortalType::Left;
  eng::Ref<PortalActivator> _portalActivator;
};

class RightPortal;

class LeftPortal : public Portal {
 public:
  void TriggerEnter(eng::Entity& other) override;
  void Init(PortalType) override { _portalType = PortalType::Left; }

 protected:
  void OnCreated() override;

 private:
  eng::Ref<RightPortal> _rightPortal;
};

class RightPortal : public Portal {
 public:
  void TriggerEnter(eng::Entity& other) override;
  void Init(PortalType) override { _portalType = PortalType::Right; }

 protected:
  void OnCreated() override;

 private:
  eng::Ref<LeftPortal> _leftPortal;
};

class PortalActivator : public WallSequenceFlag {
 public:
  static constexpr float kFirstCooldown = 0.5f, kCooldown = 0.38f;
  static constexpr float kShrinkSeconds = 0.3f, kIntoPortalSeconds = 0.2f, kSettleSeconds = 0.1f;
  static constexpr float kPinSeconds = 0.2f;
  static constexpr float kRightLaneInner = 0.857f, kLeftLaneInner = -0.861f;
  // The crowd's fade into the entered portal (as long as the move into it) and out of the other.
  static constexpr float kFadeOutSeconds = kIntoPortalSeconds, kFadeInSeconds = 0.3f;

  eng::Ref<eng::Entity> leftPortal;
  eng::Ref<eng::Entity> rightPortal;

  // Carries the crowd root through `self` (of side `portalType`) to `portal`; nothing while a
  // wall sequence or a cooldown runs, or without an opposite portal.
  void Travel(eng::Transform* portal, Portal::PortalType portalType, eng::Entity* self);
  void Shrink();
  void DisablePortals();

  bool HasCollidedWithPortal() const { return hasCollidedWithPortal; }
  // How visible the crowd is: 1 outside a travel, 0 when it has gone into the portal.
  float CrowdVisibility() const { return visibility_; }
  float PortalResetTime() const { return portalResetTime; }

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnCreated() override;
  void OnFrame() override;

 private:
  void Arrive(eng::Ref<eng::Entity> opposite, Portal::PortalType enteredSide);
  void Land(Portal::PortalType enteredSide);
  void StopOnFail();
  // Tweens the crowd's visibility to `to`: every mesh of the crowd root and below is drawn at its
  // own alpha times the visibility (the alphas are taken when a fade starts from 1, and given back
  // exactly when it ends at 1).
  void FadeCrowd(float to, float seconds);
  void SetVisibility(float visibility);

  eng::Ref<OrthoMovement> _ortho;
  eng::Ref<PlayerMovement> _playerMovement;
  eng::Ref<eng::RigidBody> _rb;
  bool hasCollidedWithPortal = false;
  float portalResetTime = kFirstCooldown;
  bool failed_ = false;  // the stage failed: a landing no longer hands control back
  float visibility_ = 1;
  std::vector<std::pair<eng::Ref<eng::MeshRenderer>, float>> fadedMeshes_;  // with their own alpha
};

// Relays the triggers its entity enters to ITriggerEnter on the other collider's entity.
class PortalPhysicsListener : public eng::Component, public eng::ContactReceiver {
 public:
  void OnTriggerEnter(eng::Collider& other) override;
  static void Register(eng::TypeRegistry& types);
};

}  // namespace game
