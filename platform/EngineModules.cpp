// The list of the engine layer's modules. Each engine gets them in this order, which is also their
// order within each frame stage (e.g. tweens before animators in the animation stage).
#include "platform/EngineModules.h"

#include "platform/animator/Animator.h"
#include "platform/animator/Walker.h"
#include "platform/audio/Audio.h"
#include "platform/camera/CameraRig.h"
#include "platform/core/Engine.h"
#include "platform/core/Module.h"
#include "platform/nav/Navigation.h"
#include "platform/particles/ParticleEffect.h"
#include "platform/physics/PhysicsModule.h"
#include "platform/render/RenderModule.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"

namespace eng {

void InstallEngineModules(Engine& engine) {
  engine.AddModule(std::make_unique<CanvasModule>());       // input: control presses
  engine.AddModule(std::make_unique<NavModule>());          // before physics: bodies see this frame's agent moves
  engine.AddModule(std::make_unique<WalkerModule>());       // animation, first: the walkers' speeds over the last frame
  engine.AddModule(std::make_unique<PhysicsModule>());      // physics: steps and contact events
  engine.AddModule(std::make_unique<TweenModule>(engine));  // animation: tweens
  engine.AddModule(std::make_unique<AnimatorModule>());     // animation: state machines and their events
  engine.AddModule(std::make_unique<ParticleModule>());     // animation: effect plays and stop actions
  engine.AddModule(std::make_unique<CameraRigModule>());    // animation: the main camera takes the live virtual camera's placement
  engine.AddModule(std::make_unique<AudioModule>(engine));  // no stage: sources and the output backend
  engine.AddModule(std::make_unique<RenderModule>());       // no stage: cameras and renderers for the front-end
}

}  // namespace eng
