// ParticleOverlay: marks the place among a canvas's items where the particle effects that play
// over the interface (`ParticleEffect::overInterface`, the win screen's confetti) are drawn: after
// the items drawn before it (a dim over the scene), before the ones after it (a card). While no
// marker is live, those effects are drawn in the scene as any other.
#pragma once

#include "platform/core/Component.h"

namespace eng {

class ParticleOverlay : public Component {};

}  // namespace eng
