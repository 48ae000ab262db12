// CursorCPI: a pointer image on a canvas that follows the finger or mouse every frame and sets
// its animator's trigger "Active" in the frame the pointer goes down.
#pragma once

#include "platform/core/Component.h"

namespace eng {
class Animator;
class Canvas;
class TypeRegistry;
}  // namespace eng

namespace game {

class CursorCPI : public eng::Component {
 public:
  // The canvas whose plane the image moves on.
  eng::Ref<eng::Canvas> myCanvas;

  static void Register(eng::TypeRegistry& types);

 protected:
  void OnStarted() override;
  void OnFrame() override;

 private:
  eng::Ref<eng::Animator> anim;
};

}  // namespace game
