// How the drawing shows an animator's state: a mesh renderer takes the pose of the nearest
// animator on its entity or above it (AnimatorState::pose) and is drawn displaced by it, without
// its transform changing: Run bobs up and down once per clip pass, Fly tilts forward, Dance spins
// about the world up once per pass, Attack leans forward and back, Die falls onto its back about the
// animator's own origin over the first part of the clip and then sinks into the ground, Hover spins
// about the world up and bobs once per pass (each animator's pass offset by where it stands, so rows
// of them do not move in step), Idle stands still. A figure (Primitive::Figure) also swings its
// limbs in the pose: Run swings arms and legs against each other once per pass, starting at the
// animator's cycleOffset so a crowd does not step in time; Fly stretches the arms forward over the
// head; Dance waves them up; Attack raises the right arm and chops down once per pass; Die throws
// the arms forward. A renderer with a `limb` on a child of a figure moves with that limb.
#pragma once

#include <array>

#include "platform/math/Vec.h"

namespace eng {

class MeshRenderer;

struct Placement {
  Vec3 position;
  Quat rotation;
  std::array<float, 4> limbs{};  // a figure's forward swings (MeshInstance::limbs); zero otherwise
};

// The world placement a renderer is drawn at: its transform's, displaced by its animator's pose.
Placement PosedPlacement(const MeshRenderer& renderer);

// The turn of a figure's limb swung forward by `radians` (as SwingAbout turns its points).
Quat FigureSwing(float radians);

}  // namespace eng
