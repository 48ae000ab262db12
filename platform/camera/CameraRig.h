// The camera rig: virtual cameras that each describe a placement for the main camera (their own
// transform, or a followed entity plus an offset, optionally turned to look at an entity), and the
// module that moves the main camera to the live one's placement every frame, in the animation stage
// after tweens and animators. The engine's live list of virtual cameras keeps them in the order they
// became live.
#pragma once


#include "platform/core/Component.h"
#include "platform/core/Module.h"
#include "platform/core/Object.h"
#include "platform/math/Vec.h"

namespace eng {

class Engine;
class Entity;
class LiveList;
class TypeRegistry;

// The live virtual camera is the one whose entity was activated (or component enabled) last
// among the active and enabled ones; when it stops being live, the one activated before it that
// is still live takes over. The main camera blends into the new one's placement over its
// `blendIn` seconds (eased in and out) when the one before it still exists; otherwise (the first
// camera, or one whose predecessor was destroyed, as at a level change) the switch is a cut.
class VirtualCamera : public Component {
 public:
  // With `follow`, the placement is the followed entity's world position plus `offset` (in world
  // axes); without it, the virtual camera's own world position. Across the screen (x) it follows
  // only `followX` of the target's distance from `centreX` (1: all of it, 0: stays at centreX +
  // offset.x), so a target at `centreX` is framed at the centre; with `damping` > 0 it catches up
  // with that x smoothly (the gap shrinks by e every `damping` seconds), also when `centreX` moves.
  Ref<Entity> follow;
  Vec3 offset{0, 0, 0};
  float followX = 1;
  float centreX = 0;
  float damping = 0;
  float blendIn = 0.6f;
  // With `lookAt`, the camera turns to face that entity's world position (world up kept up);
  // without it, it takes the virtual camera's own world rotation.
  Ref<Entity> lookAt;

  // The placement without damping.
  Vec3 PlacementPosition() const;
  Quat PlacementRotation() const;
};

class CameraRigModule : public EngineModule {
 public:
  void RegisterTypes(TypeRegistry& types) override;
  void Attach(Engine& engine) override;
  void AnimationStage(Engine& engine, float dt) override;

  // The live virtual camera (the last of the live ones to become live), or nullptr when none is.
  VirtualCamera* Live() const;
  // True while the main camera is blending into the live one's placement.
  bool Blending() const { return blendAge_ >= 0; }
  // Each switch is reported once on the diagnostics channel, in the animation stage, when the live
  // virtual camera changed to another one since the last frame (not when the last one goes and none
  // is left), as {"camera": its entity's name}.

 private:
  const LiveList* cameras_ = nullptr;  // the engine's live virtual cameras, oldest activation first
  Ref<VirtualCamera> reported_;        // the live one last switched to
  float dampedX_ = 0;                  // the live one's followed x, damped
  Vec3 blendFrom_;
  Quat blendFromRotation_;
  float blendAge_ = -1;                // seconds into the blend; < 0: none
};

}  // namespace eng
