// The portal pair and the crowd root's travel between the lanes.
#include "game/track/Portal.h"

#include "game/core/EventManager.h"
#include "game/core/GameManager.h"
#include "game/crowd/OrthoMovement.h"
#include "game/crowd/PlayerMovement.h"
#include "platform/animator/Animator.h"
#include "platform/camera/CameraRig.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/particles/ParticleEffect.h"
#include "platform/render/MeshRenderer.h"
#include "platform/tween/Tween.h"

namespace game {

namespace {
// Carries the crowd root from one lane to the other through a chain of tweens and callbacks. A
// portal's trigger looks up the opposite portal and calls ActivatePortal, which hands over to
// PortalActivator::Travel; the move started there ends in Arrive, a second move of zero length
// ends in Land, and a delayed step releases the lane bounds. The steps share the clamp bounds and
// movement type of PlayerMovement, the cooldown and the failed_ flag. The callbacks hold eng::Ref
// handles and test them first, so an empty handle ends the chain quietly.
template <class T>
T* Lookup(eng::Ref<T>& cache, const eng::Engine& engine) {
  // The scene is searched only while the cache is empty, so a portal that was missing at creation
  // can still be found on a later trigger. The result may be null.
  if (!cache) cache = engine.FindFirstOfType<T>();
  return cache.Get();
}
}  // namespace

// ---- portals

void Portal::OnCreated() { _portalActivator = GetEngine().FindFirstOfType<PortalActivator>(); }

// Scales the parent to 0.85 and then to 0.75, 0.25 s each, and leaves it at 0.75. The second tween
// starts from a callback that holds only a handle to the parent, so it reaches the engine through
// Engine::Current().
void Portal::Pulse() {
  eng::Entity* parent = GetEntity().Parent();
  if (!parent) return;
  eng::TweenModule& tweens = eng::Tweens(GetEngine());
  eng::Ref<eng::Entity> target = parent;
  tweens.Scale(*parent, kPulseUp, kPulseSeconds).SetEase(eng::Ease::InOutSine).OnComplete([target] {
    if (eng::Entity* e = target.Get()) eng::Tweens(eng::Engine::Current()).Scale(*e, kPulseDown, kPulseSeconds);
  });
}

void Portal::ActivatePortal(eng::Entity* oppositePortal) {
  Pulse();
  eng::ParticleEffect* particle = particleToPlay.Get();
  if (particle) particle->Play();
  PortalActivator* activator = Lookup(_portalActivator, GetEngine());
  // Travel also needs a particle effect and a parent entity: a portal lacking either gives what
  // feedback it can but does not move the crowd.
  if (!oppositePortal || !activator || !particle || !GetEntity().Parent()) return;
  activator->Travel(&oppositePortal->GetTransform(), _portalType, &GetEntity());
}

void LeftPortal::OnCreated() {
  Portal::OnCreated();
  _rightPortal = GetEngine().FindFirstOfType<RightPortal>();
}

void LeftPortal::TriggerEnter(eng::Entity&) {
  RightPortal* opposite = Lookup(_rightPortal, GetEngine());
  ActivatePortal(opposite ? &opposite->GetEntity() : nullptr);
}

void RightPortal::OnCreated() {
  Portal::OnCreated();
  _leftPortal = GetEngine().FindFirstOfType<LeftPortal>();
  // The base starts as Left, so only this side sets its type. Arrive later picks the target lane
  // from it.
  _portalType = PortalType::Right;
}

void RightPortal::TriggerEnter(eng::Entity&) {
  LeftPortal* opposite = Lookup(_leftPortal, GetEngine());
  ActivatePortal(opposite ? &opposite->GetEntity() : nullptr);
}

// ---- the travel

void PortalActivator::OnCreated() {
  eng::Entity& e = GetEntity();
  _ortho = e.Get<OrthoMovement>();
  _playerMovement = e.Get<PlayerMovement>();
  _rb = e.Get<eng::RigidBody>();
  if (GameManager* gm = GameManager::Instance()) gm->OnStageFail.AddListener(this, &PortalActivator::StopOnFail);
  BindWhileEnabled(&EventManager::OnFinish, &PortalActivator::DisablePortals);
}

void PortalActivator::OnFrame() {
  if (!hasCollidedWithPortal) return;
  portalResetTime -= GetEngine().DeltaTime();
  if (portalResetTime <= 0) {
    hasCollidedWithPortal = false;
    portalResetTime = kCooldown;
  }
}

// The tween carries an id because its 0.3 s outlast the 0.2 s move into the portal; Arrive uses
// the id to stop the remainder.
void PortalActivator::Shrink() {
  eng::TweenModule& tweens = eng::Tweens(GetEngine());
  tweens.Scale(GetEntity(), 0.0f, kShrinkSeconds).SetId("PortalActivator.Shrink");
}

void PortalActivator::Travel(eng::Transform* portal, Portal::PortalType portalType, eng::Entity* self) {
  if (wallSequence || hasCollidedWithPortal || !portal || !self) return;
  // Set before any tween starts, so a second trigger during the move is turned away by the check
  // above. Both cooldowns are longer than that move.
  hasCollidedWithPortal = true;
  Shrink();
  FadeCrowd(0, kFadeOutSeconds);
  eng::Ref<PortalActivator> me = this;
  eng::Ref<eng::Entity> opposite = &portal->GetEntity();
  eng::Tweens(GetEngine()).Move(GetEntity(), self->GetTransform().Position(), kIntoPortalSeconds).OnComplete([me, opposite, portalType] {
    if (PortalActivator* a = me.Get()) a->Arrive(opposite, portalType);
  });
}

void PortalActivator::Arrive(eng::Ref<eng::Entity> opposite, Portal::PortalType enteredSide) {
  eng::Entity* o = opposite.Get();
  PlayerMovement* movement = _playerMovement.Get();
  // The fade-in starts before the checks, so the crowd becomes visible again even when the
  // opposite portal has gone.
  FadeCrowd(1, kFadeInSeconds);
  if (!o || !movement) return;
  eng::Entity& root = GetEntity();
  eng::TweenModule& tweens = eng::Tweens(GetEngine());
  root.SetActiveSelf(false);
  float x = 0;
  if (enteredSide == Portal::PortalType::Left) {
    x = movement->clampXRightMax;
    movement->movementType = MovementType::Right;
    // Both bounds of the lane now equal its outer edge, which leaves the crowd no sideways room.
    // With clampXRightMax at 2 the range is 2 to 2 until Land's delayed step opens it to 0.857 to
    // 2. The left lane mirrors this, its outer edge being the minimum.
    movement->clampXRightMin = x;
  } else {
    x = movement->clampXLeftMin;
    movement->movementType = MovementType::Left;
    movement->clampXLeftMax = x;
  }
  // The run camera frames the new lane: its middle (with the bounds it has after the pin) comes to
  // the centre of the view, smoothly by the camera's damping.
  const float inner = enteredSide == Portal::PortalType::Left ? kRightLaneInner : kLeftLaneInner;
  // For a right lane with its outer edge at 2 this gives (2 + 0.857) / 2 = 1.4285.
  if (eng::VirtualCamera* run = movement->cvcFirst.Get()) run->centreX = (x + inner) / 2;
  const eng::Vec3 at = o->GetTransform().Position();
  root.GetTransform().SetPosition(at);
  if (eng::RigidBody* rb = _rb.Get()) {
    // Clears the motion built up before the travel, so the body does not drift on from the new
    // position.
    rb->SetVelocity({0, 0, 0});
    rb->SetAngularVelocity({0, 0, 0});
  }
  tweens.Rotate(root, {0, 0, 0}, kSettleSeconds);
  tweens.KillTweensWithId("PortalActivator.Shrink");  // the shrink must not outlast the growth back to 1
  tweens.Scale(root, 1.0f, kSettleSeconds);
  root.SetActiveSelf(true);
  eng::Ref<PortalActivator> me = this;
  // Only the portal's z survives this move: x becomes the lane's outer edge and y becomes 0.
  tweens.Move(root, {x, 0, at.z}, 0).OnComplete([me, enteredSide] {
    if (PortalActivator* a = me.Get()) a->Land(enteredSide);
  });
}

// A stage failure during the travel has already switched movement off. Without the failed_ check
// the landing would switch it on again.
void PortalActivator::Land(Portal::PortalType enteredSide) {
  if (failed_) return;
  PlayerMovement* movement = _playerMovement.Get();
  if (movement) {
    const auto& animators = movement->Animator();
    if (!animators.empty())
      if (eng::Animator* a = animators.front().Get()) {
        a->SetEnabled(true);
        a->SetBool("Move", true);
      }
    movement->SetEnabled(true);
  }
  if (OrthoMovement* ortho = _ortho.Get()) ortho->SetEnabled(true);
  eng::Ref<PlayerMovement> m = movement;
  RunLater(kPinSeconds, [m, enteredSide] {
    PlayerMovement* pm = m.Get();
    if (!pm) return;
    // Only the inner bound is rewritten; the outer one was never changed by the pin.
    if (enteredSide == Portal::PortalType::Left) pm->clampXRightMin = kRightLaneInner;
    else pm->clampXLeftMax = kLeftLaneInner;
  });
}

// Alphas are computed from the stored originals, not from the current colour, which would compound
// from call to call: an alpha of 0.8 gives 0.4 at visibility 0.5 and 0.2 at 0.25. A fade that
// turns round before reaching 1 keeps the first set of originals. A mesh added in the middle of a
// fade is not in the list and keeps its own alpha.
void PortalActivator::SetVisibility(float visibility) {
  if (visibility_ >= 1 && visibility < 1) {
    fadedMeshes_.clear();
    for (eng::MeshRenderer* mesh : GetEntity().FindAllInDescendants<eng::MeshRenderer>(true))
      fadedMeshes_.emplace_back(mesh, mesh->color.a);
  }
  visibility_ = std::clamp(visibility, 0.0f, 1.0f);
  for (auto& [mesh, alpha] : fadedMeshes_)
    if (eng::MeshRenderer* m = mesh.Get()) m->color.a = visibility_ >= 1 ? alpha : alpha * visibility_;
  if (visibility_ >= 1) fadedMeshes_.clear();
}

void PortalActivator::FadeCrowd(float to, float seconds) {
  eng::TweenModule& tweens = eng::Tweens(GetEngine());
  // Stops the previous fade so that two tweens do not write the visibility at once. The new one
  // starts from the current visibility_, so a change of direction causes no jump.
  tweens.KillTweensWithId("PortalActivator.Fade");
  eng::Ref<PortalActivator> me = this;
  tweens
      .Value([me] { return me ? me->visibility_ : 1.0f; },
             [me](float v) {
               if (PortalActivator* a = me.Get()) a->SetVisibility(v);
             },
             to, seconds, this)
      .SetId("PortalActivator.Fade");
}

// Switches off the portal entities only; a travel already under way is not cancelled here.
void PortalActivator::DisablePortals() {
  if (eng::Entity* e = leftPortal.Get()) e->SetActiveSelf(false);
  if (eng::Entity* e = rightPortal.Get()) e->SetActiveSelf(false);
}

void PortalActivator::StopOnFail() {
  // No method here clears the flag, so it holds for the rest of this component's life.
  failed_ = true;
  if (PlayerMovement* movement = _playerMovement.Get()) {
    movement->SetEnabled(false);
    const auto& animators = movement->Animator();
    if (!animators.empty())
      if (eng::Animator* a = animators.front().Get()) a->SetBool("Move", false);
  }
}

void PortalPhysicsListener::OnTriggerEnter(eng::Collider& other) {
  // The listener is looked up on the other entity but is passed this one, so a portal receives the
  // entity that ran into it.
  if (auto* listener = FindListener<ITriggerEnter<eng::Entity&>>(other.GetEntity())) listener->TriggerEnter(GetEntity());
}

// ---- registration

void Portal::Register(eng::TypeRegistry& types) {
  types.AddEnumType<PortalType>("PortalType", {{"Left", 0}, {"Right", 1}});
  types.AddComponentType<Portal>("Portal").Field("particleToPlay", &Portal::particleToPlay);
  types.AddComponentType<LeftPortal>("LeftPortal").Base<Portal>();
  types.AddComponentType<RightPortal>("RightPortal").Base<Portal>();
}

void PortalActivator::Register(eng::TypeRegistry& types) {
  types.AddComponentType<PortalActivator>("PortalActivator")
      .Base<WallSequenceFlag>()
      .Field("leftPortal", &PortalActivator::leftPortal)
      .Field("rightPortal", &PortalActivator::rightPortal);
}

void PortalPhysicsListener::Register(eng::TypeRegistry& types) {
  types.AddComponentType<PortalPhysicsListener>("PortalPhysicsListener");
}

}  // namespace game
