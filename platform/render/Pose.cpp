// Poses: the displacement each animator pose gives the renderers below the animator.
#include "platform/render/Pose.h"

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
  }
  return p;
}

}  // namespace eng
