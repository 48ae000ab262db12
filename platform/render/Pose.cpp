// Poses: the displacement each animator pose gives the renderers below the animator.
#include "platform/render/Pose.h"

#include <algorithm>
#include <cmath>

#include "platform/animator/Animator.h"
#include "platform/core/Transform.h"
#include "platform/render/MeshRenderer.h"

namespace eng {

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kBobHeight = 0.15f;  // world units at the top of a run's bob
constexpr float kFlyTilt = 60;       // degrees forward while flying
constexpr float kAttackLean = 25;    // degrees forward at the height of a swing
constexpr float kDieFall = 85;       // degrees backwards once fallen
constexpr float kDieFallPart = 0.4f; // share of the clip the fall takes; the sinking takes the rest
constexpr float kDieSink = 2.5f;     // world units sunk at the end of the clip
constexpr float kHoverHeight = 0.15f;   // world units above and below the rest height
constexpr float kHoverOffset = 0.137f;  // share of a pass added per world unit along z and x
}  // namespace

Placement PosedPlacement(const MeshRenderer& renderer) {
  const Transform& t = renderer.GetTransform();
  Placement p{t.Position(), t.Rotation()};
  const Animator* animator = renderer.PoseAnimator();
  if (!animator) return p;
  const float phase = animator->NormalizedTime() - std::floor(animator->NormalizedTime());  // 0..1 in this pass
  switch (animator->Pose()) {
    case AnimatorPose::Idle:
      break;
    case AnimatorPose::Run:
      p.position.y += kBobHeight * std::fabs(std::sin(phase * 2 * kPi));
      break;
    case AnimatorPose::Fly:
      p.rotation = p.rotation * Quat::AngleAxis(kFlyTilt, Vec3::Right());
      break;
    case AnimatorPose::Dance:
      p.rotation = Quat::AngleAxis(phase * 360, Vec3::Up()) * p.rotation;
      break;
    case AnimatorPose::Attack:
      p.rotation = p.rotation * Quat::AngleAxis(kAttackLean * std::sin(phase * kPi), Vec3::Right());
      break;
    case AnimatorPose::Hover: {
      const Vec3 origin = animator->GetTransform().Position();
      float shifted = phase + kHoverOffset * (origin.z + origin.x);
      shifted -= std::floor(shifted);
      p.rotation = Quat::AngleAxis(shifted * 360, Vec3::Up()) * p.rotation;
      p.position.y += kHoverHeight * std::sin(shifted * 2 * kPi);
      break;
    }
    case AnimatorPose::Die: {
      // A clip that does not loop holds at its end (normalized time 1), so the time is clamped
      // rather than wrapped: the fallen pose stays after the clip.
      const float t = std::clamp(animator->NormalizedTime(), 0.0f, 1.0f);
      const float fall = std::min(1.0f, t / kDieFallPart);
      const float eased = fall * fall;  // slow start, then drops
      const float sink = t <= kDieFallPart ? 0 : (t - kDieFallPart) / (1 - kDieFallPart);
      // The whole body turns about the animator's origin (its feet), so every part falls together.
      const Transform& root = animator->GetTransform();
      const Vec3 origin = root.Position();
      const Quat tip = Quat::AngleAxis(-kDieFall * eased, root.Right());
      p.position = origin + tip * (p.position - origin) - Vec3::Up() * (kDieSink * sink * sink);
      p.rotation = tip * p.rotation;
      break;
    }
  }
  return p;
}

}  // namespace eng
