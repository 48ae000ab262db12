// ConfettiOverlay: the confetti over the win screen's dim. The confetti plays in the 3D scene (a
// particle effect in front of the camera), and the dim that opens the win screen would darken it
// with the scene behind it. On a rectangle of the win screen above its dim, this shows each piece of
// every playing confetti effect as a round picture at the same place and size on the screen, in its
// own colour, so the confetti stays bright while only the scene behind it is dimmed.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Entity.h"

namespace eng {
class TypeRegistry;
}

namespace game {

class ConfettiOverlay : public eng::Component {
 public:
  std::string sprite = "circle";  // the picture of one piece (data/images/NAME.png)

  static void Register(eng::TypeRegistry& types);

  // The pieces showing now (for tests).
  int Showing() const { return showing_; }

 protected:
  void OnDisabled() override;

 private:
  void OnFrame() override;
  eng::Entity* Piece(size_t index);

  std::vector<eng::Ref<eng::Entity>> pieces_;  // made as needed, kept for the next plays
  int showing_ = 0;
};

}  // namespace game
