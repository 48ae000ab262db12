// EngineModule: one subsystem of the engine layer (canvas, tweens, physics, navigation, animator,
// audio, ...). A module owns its state, registers its types and runs in the frame stages it
// overrides; the engine core knows modules only through this interface. An engine is given its
// modules when it is made (EngineConfig::installModules), and their order is the order of modules
// within a stage; the full set is listed once in platform/EngineModules.cpp. The order of the
// stages is the frame order written in Engine.h.
#pragma once

namespace eng {

class Engine;
class TypeRegistry;

class EngineModule {
 public:
  virtual ~EngineModule() = default;

  // Once, when the engine is made, before the game's own types are registered.
  virtual void RegisterTypes(TypeRegistry&) {}
  // Once, when the engine is made, after every module registered its types: the place to
  // subscribe to the live lists of the components the module drives (Engine::LiveListOf).
  virtual void Attach(Engine&) {}

  // Frame stages, in the order of the frame loop (Engine.h). `dt` is the frame's time.
  virtual void InputStage(Engine&) {}               // after the pointer has latched this frame's events
  virtual void PhysicsStage(Engine&, float /*dt*/) {}  // before the per-frame stage
  virtual void AnimationStage(Engine&, float /*dt*/) {}  // after timed sequences: tweens, animators, effects

  // Once, when the engine is torn down, after every scene has been released.
  virtual void Shutdown(Engine&) {}
};

}  // namespace eng
