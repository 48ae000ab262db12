// The list of the engine layer's modules. Each engine gets them in this order, which is also their
// order within each frame stage (e.g. tweens before animators in the animation stage).
#include "platform/core/Engine.h"
#include "platform/core/Module.h"
#include "platform/nav/Navigation.h"
#include "platform/ui/Canvas.h"

namespace eng {

void InstallEngineModules(Engine& engine) {
  engine.AddModule(std::make_unique<CanvasModule>());
  engine.AddModule(std::make_unique<NavModule>());  // before physics: bodies see this frame's agent moves
}

}  // namespace eng
