// How the drawing shows an animator's state: a mesh renderer takes the pose of the nearest
// animator on its entity or above it (AnimatorState::pose) and is drawn displaced by it, without
// its transform changing: Run bobs up and down once per clip pass, Fly tilts forward, Dance spins
// about the world up once per pass, Attack leans forward and back, Idle stands still.
#pragma once

#include "platform/math/Vec.h"

namespace eng {

class MeshRenderer;

struct Placement {
  Vec3 position;
  Quat rotation;
};

// The world placement a renderer is drawn at: its transform's, displaced by its animator's pose.
Placement PosedPlacement(const MeshRenderer& renderer);

}  // namespace eng
