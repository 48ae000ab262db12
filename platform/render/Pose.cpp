// Poses: the displacement each animator pose gives the renderers below the animator, the limb
// swings of a figure, and the renderers that move with a figure's limb.
#include "platform/render/Pose.h"

#include <algorithm>
#include <cmath>

#include "platform/animator/Animator.h"
#include "platform/core/Entity.h"
#include "platform/core/Transform.h"
#include "platform/render/Mesh.h"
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
// A figure's limb swings, in radians.
constexpr float kRunArm = 0.75f, kRunLeg = 0.65f;
constexpr float kFlyArm = 2.8f;
constexpr float kDanceArm = 2.5f, kDanceWave = 0.45f;
constexpr float kAttackRest = 0.35f, kAttackRaise = 2.4f, kAttackOther = 0.4f;
constexpr float kDieArm = 1.3f, kDieLeg = 0.25f;

// Forward swings of the left arm, right arm, left leg and right leg in a pose at `phase` (0..1).
std::array<float, 4> LimbSwings(AnimatorPose pose, float phase) {
  const float wave = std::sin(phase * 2 * kPi);
  switch (pose) {
    case AnimatorPose::Run:
      return {kRunArm * wave, -kRunArm * wave, -kRunLeg * wave, kRunLeg * wave};
    case AnimatorPose::Fly:
      return {kFlyArm, kFlyArm, -0.2f, -0.2f};
    case AnimatorPose::Dance:
      return {kDanceArm + kDanceWave * wave, kDanceArm - kDanceWave * wave, 0.2f * wave, -0.2f * wave};
    case AnimatorPose::Attack:
      // Up over the head at the start of a pass, down at its middle (the lean's deepest point).
      return {kAttackOther, kAttackRest + kAttackRaise * (1 - std::sin(phase * kPi)), 0.15f, -0.15f};
    case AnimatorPose::Die:
      return {kDieArm, kDieArm, kDieLeg, kDieLeg};
    case AnimatorPose::Idle:
    case AnimatorPose::Hover:
      break;
  }
  return {};
}

// The placement of a renderer before its limb: its own transform, displaced by the pose.
Placement AnimatorPlacement(const MeshRenderer& renderer, const Transform& t);

}  // namespace

Placement PosedPlacement(const MeshRenderer& renderer) {
  const Transform& t = renderer.GetTransform();
  if (renderer.limb == MeshPart::Fixed) return AnimatorPlacement(renderer, t);
  // Moves with a limb of the nearest figure above it: turned with it about the limb's pivot.
  const MeshRenderer* figure = nullptr;
  for (const Entity* e = t.GetEntity().Parent(); e && !figure; e = e->Parent())
    if (const MeshRenderer* r = e->Get<MeshRenderer>(); r && r->mesh == Primitive::Figure) figure = r;
  if (!figure) return AnimatorPlacement(renderer, t);
  const Placement body = PosedPlacement(*figure);
  const float swing = body.limbs[static_cast<size_t>(renderer.limb) - 1];
  const Transform& ft = figure->GetTransform();
  const Vec3 scale = ft.LossyScale();
  auto divide = [](Vec3 a, Vec3 b) { return Vec3{b.x != 0 ? a.x / b.x : 0, b.y != 0 ? a.y / b.y : 0, b.z != 0 ? a.z / b.z : 0}; };
  // Where the renderer sits in the figure's own units, then turned with the limb.
  const Quat toFigure = ft.Rotation().Inverse();
  const Vec3 inFigure = divide(toFigure * (t.Position() - ft.Position()), scale);
  const Vec3 swung = SwingAbout(inFigure, FigurePivot(renderer.limb), swing);
  Placement p;
  p.position = body.position + body.rotation * Vec3{swung.x * scale.x, swung.y * scale.y, swung.z * scale.z};
  p.rotation = body.rotation * FigureSwing(swing) * toFigure * t.Rotation();
  return p;
}

Quat FigureSwing(float radians) { return Quat::AngleAxis(-radians * 180 / kPi, Vec3::Right()); }

namespace {

Placement AnimatorPlacement(const MeshRenderer& renderer, const Transform& t) {
  Placement p{t.Position(), t.Rotation()};
  const Animator* animator = renderer.PoseAnimator();
  if (!animator) return p;
  const float phase = animator->NormalizedTime() - std::floor(animator->NormalizedTime());  // 0..1 in this pass
  const bool figure = renderer.mesh == Primitive::Figure;
  // A pose that tilts or spins turns the whole character about the animator's origin (its feet),
  // so a crown or a helmet stays on the head it sits on.
  const Transform& root = animator->GetTransform();
  const Vec3 origin = root.Position();
  auto turn = [&](const Quat& q) {
    p.position = origin + q * (p.position - origin);
    p.rotation = q * p.rotation;
  };
  switch (animator->Pose()) {
    case AnimatorPose::Idle:
      break;
    case AnimatorPose::Run: {
      float shifted = phase + animator->cycleOffset;
      shifted -= std::floor(shifted);
      p.position.y += kBobHeight * std::fabs(std::sin(shifted * 2 * kPi));
      if (figure) p.limbs = LimbSwings(AnimatorPose::Run, shifted);
      return p;
    }
    case AnimatorPose::Fly:
      turn(Quat::AngleAxis(kFlyTilt, root.Right()));
      break;
    case AnimatorPose::Dance:
      turn(Quat::AngleAxis(phase * 360, Vec3::Up()));
      break;
    case AnimatorPose::Attack:
      turn(Quat::AngleAxis(kAttackLean * std::sin(phase * kPi), root.Right()));
      break;
    case AnimatorPose::Hover: {
      float shifted = phase + kHoverOffset * (origin.z + origin.x);
      shifted -= std::floor(shifted);
      turn(Quat::AngleAxis(shifted * 360, Vec3::Up()));
      p.position.y += kHoverHeight * std::sin(shifted * 2 * kPi);
      break;
    }
    case AnimatorPose::Die: {
      // A clip that does not loop holds at its end (normalized time 1), so the time is clamped
      // rather than wrapped: the fallen pose stays after the clip.
      const float t = std::clamp(animator->NormalizedTime(), 0.0f, 1.0f);
      if (figure) p.limbs = LimbSwings(AnimatorPose::Die, t);
      const float fall = std::min(1.0f, t / kDieFallPart);
      const float eased = fall * fall;  // slow start, then drops
      const float sink = t <= kDieFallPart ? 0 : (t - kDieFallPart) / (1 - kDieFallPart);
      turn(Quat::AngleAxis(-kDieFall * eased, root.Right()));
      p.position.y -= kDieSink * sink * sink;
      return p;
    }
  }
  if (figure) p.limbs = LimbSwings(animator->Pose(), phase);
  return p;
}

}  // namespace

}  // namespace eng
