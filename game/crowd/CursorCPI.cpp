// The pointer image that follows the finger.
#include "game/crowd/CursorCPI.h"

#include "platform/animator/Animator.h"
#include "platform/core/Engine.h"
#include "platform/data/TypeRegistry.h"
#include "platform/ui/Canvas.h"

namespace game {

// Moves an image to the pointer on its canvas and triggers its animation on a press. The animator
// is looked up once at the start; without a canvas the image stays where it is, but a press still
// sets the trigger.
void CursorCPI::OnStarted() { anim = GetEntity().Get<eng::Animator>(); }

void CursorCPI::OnFrame() {
  eng::Engine& engine = GetEngine();
  if (const eng::Canvas* canvas = myCanvas.Get())
    GetTransform().SetPosition(canvas->CanvasToWorld(canvas->ScreenToCanvas(engine.Pointer().Position(), engine.ScreenSize())));
  if (engine.Pointer().ButtonDown(0))
    if (eng::Animator* a = anim.Get()) a->SetTrigger("Active");
}

void CursorCPI::Register(eng::TypeRegistry& types) {
  types.AddComponentType<CursorCPI>("CursorCPI").Field("myCanvas", &CursorCPI::myCanvas);
}

}  // namespace game
