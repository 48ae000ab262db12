// Virtual cameras, the rig's activation order and the main camera's placement.
#include "platform/camera/CameraRig.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Entity.h"
#include "platform/data/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/services/Diagnostics.h"

namespace eng {

namespace {

// The rotation a share t of the way from a to b (normalised linear blend, the short way round).
Quat Blend(Quat a, Quat b, float t) {
  const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation, so a negative dot flips b's sign to keep the blend on the
  // shorter arc.
  const float s = dot < 0 ? -1.0f : 1.0f;
  Quat q{a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t, a.z + (s * b.z - a.z) * t, a.w + (s * b.w - a.w) * t};
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // Unit inputs keep a length of at least about 0.71 after the sign choice for t in 0..1; only
  // degenerate ones, such as all zeros, get here, where dividing would give NaN.
  if (length < 1e-8f) return b;
  return {q.x / length, q.y / length, q.z / length, q.w / length};
}

}  // namespace

Vec3 VirtualCamera::PlacementPosition() const {
  if (Entity* target = follow.Get()) {
    Vec3 p = target->GetTransform().Position();
    // Only x is scaled: with centreX 2, followX 0.5 and a target at x 6, this gives 4, before the
    // offset is added.
    p.x = centreX + (p.x - centreX) * followX;
    return p + offset;
  }
  return GetTransform().Position();
}

Quat VirtualCamera::PlacementRotation() const {
  if (Entity* target = lookAt.Get()) {
    // The direction is taken from the undamped placement, so a lagging x does not change the
    // angle.
    const Vec3 toward = target->GetTransform().Position() - PlacementPosition();
    // A target almost on top of the camera gives no usable direction, so the camera's own rotation
    // serves instead.
    if (toward.Length() > 1e-5f) return Quat::LookRotation(toward.Normalized());
  }
  return GetTransform().Rotation();
}

void CameraRigModule::Attach(Engine& engine) { cameras_ = &engine.LiveListOf<VirtualCamera>(); }

VirtualCamera* CameraRigModule::Live() const {
  if (!cameras_) return nullptr;
  // The list runs from oldest activation to newest, so the backward walk finds the latest one
  // first; empty slots are skipped.
  for (size_t i = cameras_->Size(); i > 0; --i)
    if (Component* c = cameras_->At(i - 1)) return static_cast<VirtualCamera*>(c);
  return nullptr;
}

void CameraRigModule::RegisterTypes(TypeRegistry& types) {
  types.AddComponentType<VirtualCamera>("VirtualCamera")
      .Field("follow", &VirtualCamera::follow)
      .Field("offset", &VirtualCamera::offset)
      .Field("lookAt", &VirtualCamera::lookAt)
      .Field("followX", &VirtualCamera::followX)
      .Field("centreX", &VirtualCamera::centreX)
      .Field("damping", &VirtualCamera::damping)
      .Field("blendIn", &VirtualCamera::blendIn);
}

void CameraRigModule::AnimationStage(Engine& engine, float dt) {
  VirtualCamera* live = Live();
  if (!live) return;
  Camera* main = Camera::Main(engine);
  Vec3 position = live->PlacementPosition();
  // A destroyed predecessor reads as null here, which still counts as a switch but rules out the
  // blend.
  if (reported_.Get() != live) {
    // A blend from where the main camera is, when the camera before still exists.
    const bool blend = reported_.Get() && main && live->blendIn > 0;
    blendAge_ = blend ? 0.0f : -1.0f;
    if (blend) {
      blendFrom_ = main->GetTransform().Position();
      blendFromRotation_ = main->GetTransform().Rotation();
    }
    // Damping restarts at the new camera's own x, so it never drags in from the previous camera's.
    dampedX_ = position.x;
    reported_ = live;
    if (Diagnostics::Listening()) Diagnostics::Report({{"camera", live->GetEntity().Name()}});
  } else if (live->damping > 0) {
    // The exponential makes the catch-up independent of frame rate: with damping 0.5, one step of
    // 0.5 s or two of 0.25 s both close about 63% of the gap to a still target.
    dampedX_ += (position.x - dampedX_) * (1 - std::exp(-dt / live->damping));
  } else {
    dampedX_ = position.x;
  }
  position.x = dampedX_;
  // Without a main camera the switch and the damped x above are still kept up to date, but the
  // blend clock does not advance.
  if (!main) return;
  Transform& t = main->GetTransform();
  Quat rotation = live->PlacementRotation();
  if (blendAge_ >= 0) {
    blendAge_ += dt;
    const float s = std::clamp(blendAge_ / live->blendIn, 0.0f, 1.0f);
    // Smoothstep, with zero speed at both ends: s 0.25 gives about 0.16 and s 0.5 gives 0.5.
    const float eased = s * s * (3 - 2 * s);
    // The start is fixed but the end is this frame's placement, so the blend lands on a moving
    // target without a jump.
    position = LerpUnclamped(blendFrom_, position, eased);
    rotation = Blend(blendFromRotation_, rotation, eased);
    if (s >= 1) blendAge_ = -1;
  }
  t.SetPosition(position);
  t.SetRotation(rotation);
}

}  // namespace eng
