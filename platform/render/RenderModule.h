// The drawing module: registers the camera, mesh renderer, particle overlay and material types. Drawing finds the
// live cameras (in the order they became live) and mesh renderers through the engine's live lists
// (Engine::Live), never by walking the entity tree.
#pragma once

#include "platform/core/Module.h"

namespace eng {

class RenderModule : public EngineModule {
 public:
  void RegisterTypes(TypeRegistry& types) override;
};

}  // namespace eng
